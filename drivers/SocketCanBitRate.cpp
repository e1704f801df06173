/*
 * Asks the kernel about one interface over a short-lived rtnetlink socket and parses the reply
 * into a SocketCanLink. The name is resolved to an index, one RTM_GETLINK request goes out, and
 * the first RTM_NEWLINK message is searched through its nested attributes. A step that fails
 * leaves the fields not yet filled at their defaults, so a caller sees found as false or a bit
 * rate of 0.
 */
#include "drivers/SocketCanBitRate.h"

#include <linux/can/netlink.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace {

// The attribute of the given type among those from first on (len bytes), or null.
const rtattr* FindAttribute(const rtattr* first, int len, unsigned short type) {
  for (const rtattr* a = first; RTA_OK(a, len); a = RTA_NEXT(a, len))
    if (a->rta_type == type) return a;
  return nullptr;
}

// IFLA_LINKINFO holds IFLA_INFO_DATA, which holds the CAN attributes. found and up are set first,
// so an interface without these still counts as found.
void ReadLink(const nlmsghdr* nh, SocketCanLink& out) {
  const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(nh));
  out.found = true;
  out.up = (info->ifi_flags & IFF_UP) != 0;
  const rtattr* link = FindAttribute(IFLA_RTA(info), int(IFLA_PAYLOAD(nh)), IFLA_LINKINFO);
  if (!link) return;
  const rtattr* data =
      FindAttribute(static_cast<const rtattr*>(RTA_DATA(link)), int(RTA_PAYLOAD(link)), IFLA_INFO_DATA);
  if (!data) return;
  const auto* first = static_cast<const rtattr*>(RTA_DATA(data));
  const rtattr* timing = FindAttribute(first, int(RTA_PAYLOAD(data)), IFLA_CAN_BITTIMING);
  if (timing && RTA_PAYLOAD(timing) >= sizeof(can_bittiming)) {
    can_bittiming bt;
    std::memcpy(&bt, RTA_DATA(timing), sizeof bt);
    out.bitRate = bt.bitrate;
  }
  const rtattr* state = FindAttribute(first, int(RTA_PAYLOAD(data)), IFLA_CAN_STATE);
  if (state && RTA_PAYLOAD(state) >= sizeof(uint32_t)) {
    uint32_t s = 0;
    std::memcpy(&s, RTA_DATA(state), sizeof s);
    // The cast needs State to keep the kernel's numbering: 3 becomes BusOff, while 6 or more stays
    // Unknown.
    if (s < uint32_t(SocketCanLink::State::Unknown)) out.state = SocketCanLink::State(s);
  }
}

}  // namespace

SocketCanLink SocketCanLinkOf(const QString& interfaceName) {
  SocketCanLink link;
  const unsigned index = ::if_nametoindex(interfaceName.toLocal8Bit().constData());
  if (index == 0) return link;
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd < 0) return link;
  // Limits the recv below to one second, so a reply that never comes does not block the caller for
  // good.
  timeval wait{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

  struct {
    nlmsghdr nh;
    ifinfomsg info;
  } request{};
  request.nh.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
  request.nh.nlmsg_type = RTM_GETLINK;
  request.nh.nlmsg_flags = NLM_F_REQUEST;
  request.nh.nlmsg_seq = 1;
  request.info.ifi_family = AF_UNSPEC;
  request.info.ifi_index = int(index);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;

  alignas(nlmsghdr) char buffer[16384];
  if (::sendto(fd, &request, request.nh.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >=
      0) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // A time-out gives n = -1: the n > 0 test has to come before the cast to size_t, which would
    // make it a huge length.
    for (auto* nh = reinterpret_cast<nlmsghdr*>(buffer); n > 0 && NLMSG_OK(nh, size_t(n));
         nh = NLMSG_NEXT(nh, n)) {
      if (nh->nlmsg_type == RTM_NEWLINK) {
        ReadLink(nh, link);
        break;
      }
    }
  }
  ::close(fd);
  return link;
}

uint32_t SocketCanRunningBitRate(const QString& interfaceName) {
  return SocketCanLinkOf(interfaceName).bitRate;
}
