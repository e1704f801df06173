/*
 * Sends CANopen services as frames on the process's one bus and interprets the answers. NMT, SYNC
 * and raw frames pass through WriteFrame, which hands the bus the innermost listener so that it
 * starts collecting when the frame leaves. SDO transfers bypass that listener: RW_Object waits for
 * a free slot, writes, then waits on its own waiter. Raw reading works only while a scope returned
 * by Listen is alive.
 */
#include "can/tCANopenPEAK.h"

#include <chrono>
#include <optional>

#include "can/PcanDriver.h"
#include "can/tCanBus.h"
#include "can/tFrameListener.h"
#include "common/TResourceHandler.h"
#include "common/eSendaro.h"

namespace {

struct AbortText {
  uint32_t code;
  int id;
};

// Abort codes with a string-table text; the further codes (ids 460..480) carry the CiA 301 wording.
constexpr AbortText kAbortTexts[] = {
    {0x05040001, 401}, {0x06010001, 402}, {0x06010002, 403}, {0x06020000, 404}, {0x06040041, 405},
    {0x06060000, 406}, {0x06090011, 407}, {0x06090030, 408}, {0x08000000, 409}, {0x08000020, 410},
    {0x05030000, 460}, {0x05040000, 461}, {0x05040002, 462}, {0x05040003, 463}, {0x05040004, 464},
    {0x05040005, 465}, {0x06010000, 466}, {0x06040042, 467}, {0x06040043, 468}, {0x06040047, 469},
    {0x06070010, 470}, {0x06070012, 471}, {0x06070013, 472}, {0x06090031, 473}, {0x06090032, 474},
    {0x06090036, 475}, {0x060A0023, 476}, {0x08000021, 477}, {0x08000022, 478}, {0x08000023, 479},
    {0x08000024, 480},
};

// Matched by whole value, not bit by bit, so a combination of flags needs its own row.
constexpr struct {
  uint32_t code;
  int id;
} kDriverTexts[] = {
    {0x0000, 420}, {0x0001, 421}, {0x0002, 422}, {0x0004, 423}, {0x0008, 424},
    {0x0010, 425}, {0x0020, 426}, {0x0040, 427}, {0x0080, 428}, {0x0100, 429},
    {0x0200, 430}, {0x0400, 431}, {0x0800, 432}, {0x1400, 433}, {0x1800, 434},
    {0x1C00, 435}, {0x2000, 436}, {0x4000, 437}, {0x8000, 438}, {CAN_ERR_CANCELLED, 1200},
};

// The result of an exchange whose wait ended without an answer (none when it was answered).
std::optional<uint8_t> Unanswered(tCanBus::WaitResult pResult, uint32_t& pCAN_ERR) {
  switch (pResult) {
    case tCanBus::WaitResult::Answered:
      return std::nullopt;
    case tCanBus::WaitResult::TimedOut:
      return SDO_TIMEOUT;
    // A cancel shares its result with driver failures; only pCAN_ERR tells them apart. The
    // time-out leaves pCAN_ERR as it was.
    case tCanBus::WaitResult::Cancelled:
      pCAN_ERR = CAN_ERR_CANCELLED;
      return SDO_DRIVER_ERROR;
  }
  return SDO_TIMEOUT;
}

}  // namespace

// Defined here because the header only forward-declares tFrameListener, and destroying mListener
// needs the complete type.
tCANopenPEAK::tCANopenPEAK() = default;
tCANopenPEAK::~tCANopenPEAK() = default;

// Every master shares this bus, so Init or Close through one affects the others.
tCanBus& tCANopenPEAK::bus() const {
  return tCanBus::process();
}

uint32_t tCANopenPEAK::Init(uint8_t pBaudratenindex, uint8_t pHWType, uint16_t pAdresse, uint8_t pIRQ) {
  const uint16_t btr = BitTimingOfIndex(pBaudratenindex);
  // Must precede the bus's Init, which opens a channel of the library loaded at that moment.
  bus().driver().Load(pHWType);
  return bus().Init(btr, pHWType, pAdresse, pIRQ);
}

uint32_t tCANopenPEAK::Close() {
  return bus().Close();
}
uint32_t tCANopenPEAK::Status() {
  return bus().Status();
}

// Node ID 0 addresses all nodes.
uint32_t tCANopenPEAK::SendNMT(uint8_t command) {
  CanMsg msg;
  msg.Id = 0x000;
  msg.Len = 2;
  msg.Data[0] = command;
  msg.Data[1] = mNodeID;
  return WriteFrame(msg);
}

uint32_t tCANopenPEAK::StartNode() {
  return SendNMT(0x01);
}
uint32_t tCANopenPEAK::StopNode() {
  return SendNMT(0x02);
}
uint32_t tCANopenPEAK::EnterPreOperational() {
  return SendNMT(0x80);
}
uint32_t tCANopenPEAK::ResetNode() {
  return SendNMT(0x81);
}
uint32_t tCANopenPEAK::ResetCommunication() {
  return SendNMT(0x82);
}

uint32_t tCANopenPEAK::SYNC() {
  CanMsg msg;
  msg.Id = 0x080;
  msg.Len = 0;
  return WriteFrame(msg);
}

std::unique_ptr<tCANopenPEAK::ListenScope> tCANopenPEAK::Listen(std::function<bool(const CanMsg&)> filter,
                                                                bool fromNow) {
  std::unique_ptr<ListenScope> scope(new ListenScope(*this));
  // The outer listener is parked, not detached: if armed, it goes on collecting while the inner
  // scope is open.
  scope->mPrevious = std::move(mListener);
  mListener = std::make_unique<tFrameListener>(bus(), std::move(filter));
  if (fromNow) mListener->arm();
  return scope;
}

uint64_t tCANopenPEAK::DroppedFrames() const {
  return mListener ? mListener->droppedFrames() : 0;
}

tCANopenPEAK::ListenScope::ListenScope(tCANopenPEAK& master) : mMaster(master) {}

// Destroys this scope's listener with its unread frames and reinstates the outer one. Scopes must
// therefore end in reverse order of opening, and before the master does.
tCANopenPEAK::ListenScope::~ListenScope() {
  mMaster.mListener = std::move(mPrevious);
}

uint32_t tCANopenPEAK::WriteFrame(CanMsg& msg) {
  return bus().Write(msg, mListener.get());
}

uint32_t tCANopenPEAK::ReadFrame(CanMsg& msg) {
  return mListener && mListener->take(msg) ? CAN_ERR_OK : CAN_ERR_QRCVEMPTY;
}

bool tCANopenPEAK::WaitForFrame(const std::function<bool(const CanMsg&)>& matches, uint32_t timeoutMs,
                                CanMsg& out) {
  return mListener && mListener->wait(matches, timeoutMs, out);
}

uint8_t tCANopenPEAK::RW_Object(tSDOAccessType pSDOAccessType, uint16_t pIndex, uint8_t pSubindex,
                                uint32_t& pData, uint32_t& pCAN_ERR, uint8_t pLen) {
  if (pLen > 4) throw eSendaro(QStringLiteral("Invalid SDO length %1!").arg(pLen));
  // Cleared first, so that only an upload answer with a stated size leaves it non-zero.
  mLastAnswerSize = 0;
  CanMsg request;
  // The node ID must be 1..127: the tracker recognises requests on 0x601..0x67F only, so no answer
  // could be matched to another ID.
  request.Id = 0x600u + mNodeID;
  request.Len = 8;
  request.Data[1] = pIndex & 0xFF;
  request.Data[2] = pIndex >> 8;
  request.Data[3] = pSubindex;
  if (pSDOAccessType == atWrite) {
    // Bits 2 and 3 count the unused data bytes: length 4 gives 0x23, length 2 gives (2 << 2) |
    // 0x23 = 0x2B, length 1 gives 0x2F. Length 0 sends 0x22, which states no size.
    request.Data[0] = pLen == 0 ? 0x22 : static_cast<uint8_t>(((4 - pLen) << 2) | 0x23);
    for (int i = 0; i < 4; ++i) request.Data[4 + i] = (pData >> (8 * i)) & 0xFF;
  } else {
    request.Data[0] = 0x40;
  }
  // After a time-out the same request waits for the late answer (or until it is forgotten), so that the
  // late answer cannot be taken for the answer to this one.
  // The waiter is registered when the request leaves: it takes only the answer to this request.
  tSdoTracker::Waiter waiter;
  // Limits the retries only. With a 150 ms time-out the span is at least 300 ms.
  const auto slotDeadline =
      std::chrono::steady_clock::now() + tSdoTracker::keepSpan(std::chrono::milliseconds(mTimeout));
  // The slot can become busy again between the wait and the sending, because the bus thread first
  // handles frames already received. A held request was not sent, so repeating it cannot duplicate
  // it.
  do {
    if (const auto failed =
            Unanswered(bus().AwaitSdoSlot(request, std::chrono::milliseconds(mTimeout)), pCAN_ERR))
      return *failed;
    pCAN_ERR = bus().Write(request, nullptr, &waiter);
  } while (pCAN_ERR == CAN_ERR_SDO_HELD && std::chrono::steady_clock::now() < slotDeadline);
  // Still held at the deadline counts as a time-out, with pCAN_ERR left at CAN_ERR_SDO_HELD.
  if (pCAN_ERR == CAN_ERR_SDO_HELD) return *Unanswered(tCanBus::WaitResult::TimedOut, pCAN_ERR);
  if (pCAN_ERR != CAN_ERR_OK) return SDO_DRIVER_ERROR;
  // Has to follow a successful Write: the tracker keeps a pointer to the local waiter, and this
  // call returns only once it is answered or withdrawn.
  if (const auto failed = Unanswered(bus().WaitSdo(waiter, std::chrono::milliseconds(mTimeout)), pCAN_ERR))
    return *failed;
  const CanMsg& answer = waiter.answer;

  // CANopen sends the low byte first: 10 27 00 00 after command 0x4B becomes 0x2710, or 10000,
  // with size 2.
  const uint32_t bytes = uint32_t(answer.Data[4]) | uint32_t(answer.Data[5]) << 8 |
                         uint32_t(answer.Data[6]) << 16 | uint32_t(answer.Data[7]) << 24;
  switch (answer.Data[0]) {
    case 0x4F:
      pData = bytes & 0xFF;
      mLastAnswerSize = 1;
      return SDO_OK;
    case 0x4B:
      pData = bytes & 0xFFFF;
      mLastAnswerSize = 2;
      return SDO_OK;
    case 0x47:
      pData = bytes & 0xFFFFFF;
      mLastAnswerSize = 3;
      return SDO_OK;
    case 0x43:
      pData = bytes;
      mLastAnswerSize = 4;
      return SDO_OK;
    // An upload without a stated size (0x42) or a confirmed download (0x60). After a write, pData
    // holds the answer's bytes, no longer the value sent.
    case 0x42:
    case 0x60:
      pData = bytes;
      return SDO_OK;
    default:
      // For an abort this is the code that DecodeSDOAbortCode takes.
      pData = bytes;
      return SDO_ABORT;
  }
}

uint8_t tCANopenPEAK::StoreParameters(uint32_t& pData, uint32_t& pCAN_ERR) {
  pData = 0x65766173;  // "save"
  return RW_Object(atWrite, 0x1010, 1, pData, pCAN_ERR, 4);
}

// The node applies the defaults only after a reset, so its current values stay in force until
// then.
uint8_t tCANopenPEAK::RestoreParameters(uint32_t& pData, uint32_t& pCAN_ERR) {
  pData = 0x64616F6C;  // "load"
  return RW_Object(atWrite, 0x1011, 1, pData, pCAN_ERR, 4);
}

QString tCANopenPEAK::DecodeSDOAbortCode(uint32_t SDOAbortCode) {
  for (const AbortText& t : kAbortTexts)
    if (t.code == SDOAbortCode) return ResourceHandler.getResourceString(t.id);
  // Also reached by codes missing from the table, so judge success by the SDO result, not by this
  // text.
  return QStringLiteral("NO_ERROR");
}

// 0x0004 finds id 423, but 0x0005 has no row and yields an empty string.
QString tCANopenPEAK::DecodePEAKError(uint32_t ErrorCode) {
  for (const auto& t : kDriverTexts)
    if (t.code == ErrorCode) return ResourceHandler.getResourceString(t.id);
  return {};
}
