/*
 * Translates between the driver's CanMsg record and Qt's QCanBusFrame, in both directions. Lengths
 * are capped at 8 bytes either way, and a remote request carries only a length.
 */
#include "sim/CanFrameConversion.h"

#include <cstring>

QCanBusFrame FrameOfCanMsg(const CanMsg& msg) {
  const bool remote = msg.MsgType & MSGTYPE_RTR;
  const int len = qMin<int>(msg.Len, 8);
  QCanBusFrame frame(remote ? QCanBusFrame::RemoteRequestFrame : QCanBusFrame::DataFrame);
  frame.setFrameId(msg.Id);
  frame.setExtendedFrameFormat(msg.MsgType & MSGTYPE_EXTENDED);
  // A remote request for 4 bytes becomes a payload of four zeros, because CanMsgOfFrame takes Len
  // from the payload size.
  frame.setPayload(remote ? QByteArray(len, '\0') : QByteArray(reinterpret_cast<const char*>(msg.Data), len));
  return frame;
}

bool CanMsgOfFrame(const QCanBusFrame& frame, CanMsg& msg) {
  if (!frame.isValid() || frame.frameType() == QCanBusFrame::ErrorFrame) return false;
  msg = CanMsg{};
  msg.Id = frame.frameId();
  msg.MsgType = (frame.hasExtendedFrameFormat() ? MSGTYPE_EXTENDED : 0) |
                (frame.frameType() == QCanBusFrame::RemoteRequestFrame ? MSGTYPE_RTR : 0);
  const QByteArray payload = frame.payload();
  msg.Len = uint8_t(qMin<qsizetype>(payload.size(), 8));
  if (!(msg.MsgType & MSGTYPE_RTR)) std::memcpy(msg.Data, payload.constData(), msg.Len);
  return true;
}
