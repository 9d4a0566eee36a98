/*
 * Runs the handshake as a state machine held in Current: Start moves it to Greeting, and each
 * answer moves it on to Authentication, Connect, Done or Failed. Feed calls TakeStep repeatedly,
 * and TakeStep dispatches on Current to a Take method. That method either waits for more bytes, or
 * consumes one complete answer and appends the next request to output, or stops with a result.
 * Only Fail sets Failed, and it records the code and text later read through ErrorCode and
 * ErrorText. Start must come before Feed.
 */
#include "transport/Socks5Negotiator.h"

#include <QStringList>
#include <QUrl>

#include "common/ChatException.h"

namespace tessra {

namespace {

constexpr uint8_t kSocksVersion = 0x05;
constexpr uint8_t kMethodNone = 0x00;
constexpr uint8_t kMethodUserPass = 0x02;
constexpr uint8_t kUserPassVersion = 0x01;
constexpr uint8_t kCommandConnect = 0x01;
constexpr uint8_t kAddressIPv4 = 0x01;
constexpr uint8_t kAddressDomain = 0x03;
constexpr uint8_t kAddressIPv6 = 0x04;
// Each name, password and domain is sent behind a one-byte length, so 255 bytes is the most that
// fits.
constexpr int kMaxFieldLength = 255;

// These texts are shared: CheckLengths throws them and AuthenticationRequest records them through
// Fail.
const char kUserTooLong[] = "Username too long for use with SOCKS";
const char kPasswordTooLong[] = "Password too long for use with SOCKS";
const char kDomainTooLong[] = "Domain name too long for use with SOCKS";

uint8_t ByteAt(const char* data, int64_t index) {
  // The unsigned cast keeps bytes of 0x80 and above from reading as negative values.
  return static_cast<uint8_t>(data[index]);
}

} // namespace

TSocks5Negotiator::TSocks5Negotiator(const TSocks5Proxy& proxy, const QString& targetHost,
                                     uint16_t targetPort)
    : Proxy(proxy), TargetHost(targetHost), TargetPort(targetPort) {}

void TSocks5Negotiator::CheckLengths(const TSocks5Proxy& proxy, const QString& targetHost) {
  if (proxy.Authenticate) {
    // Lengths are measured in UTF-8 bytes, the form in which AuthenticationRequest sends the
    // credentials.
    if (proxy.User.toUtf8().size() > kMaxFieldLength) {
      throw TChatException(kUserTooLong);
    }
    if (proxy.Password.toUtf8().size() > kMaxFieldLength) {
      throw TChatException(kPasswordTooLong);
    }
  }
  // A dotted IPv4 target is sent as four bytes and has no length field, so only names are limited.
  if (!ParseDottedIPv4(targetHost) && EncodeHostName(targetHost).size() > kMaxFieldLength) {
    throw TChatException(kDomainTooLong);
  }
}

std::optional<std::array<uint8_t, 4>> TSocks5Negotiator::ParseDottedIPv4(const QString& host) {
  const QStringList parts = host.split(QLatin1Char('.'));
  if (parts.size() != 4) {
    return std::nullopt;
  }
  std::array<uint8_t, 4> address{};
  for (int i = 0; i < 4; ++i) {
    const QString& part = parts[i];
    // At most three digits keeps the value small and rejects "0000001".
    if (part.isEmpty() || part.size() > 3) {
      return std::nullopt;
    }
    int value = 0;
    for (QChar c : part) {
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
        return std::nullopt;
      }
      value = value * 10 + (c.unicode() - '0');
    }
    if (value > 255) {
      return std::nullopt;
    }
    address[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
  }
  return address;
}

QByteArray TSocks5Negotiator::EncodeHostName(const QString& host) {
  bool ascii = true;
  for (QChar c : host) {
    if (c.unicode() > 0x7F) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    return host.toLatin1();
  }
  // The proxy hands the name to its resolver, which only knows the ASCII
  // (punycode) form of international names.
  QByteArray ace = QUrl::toAce(host);
  // When toAce yields nothing, the UTF-8 bytes are sent instead.
  return ace.isEmpty() ? host.toUtf8() : ace;
}

QByteArray TSocks5Negotiator::Start() {
  // Code and Text are not reset here, so calling Start again after a failure keeps the old error
  // values.
  Current = TStep::Greeting;
  QByteArray greeting;
  greeting.append(static_cast<char>(kSocksVersion));
  greeting.append(static_cast<char>(1));
  // The greeting offers exactly one method: username/password when authentication is configured,
  // otherwise no authentication.
  greeting.append(static_cast<char>(Proxy.Authenticate ? kMethodUserPass : kMethodNone));
  return greeting;
}

TSocks5Negotiator::TResult TSocks5Negotiator::Fail(int code, const QString& text) {
  Current = TStep::Failed;
  Code = code;
  Text = text;
  return TResult::Failed;
}

QByteArray TSocks5Negotiator::AuthenticationRequest(bool& ok) {
  const QByteArray user = Proxy.User.toUtf8();
  const QByteArray password = Proxy.Password.toUtf8();
  ok = false;
  // These checks repeat those of CheckLengths because a proxy may demand credentials when
  // authentication is off, and then CheckLengths has not checked them.
  if (user.size() > kMaxFieldLength) {
    Fail(kErrSocksAuth, QString::fromLatin1(kUserTooLong));
    return {};
  }
  if (password.size() > kMaxFieldLength) {
    Fail(kErrSocksAuth, QString::fromLatin1(kPasswordTooLong));
    return {};
  }
  // Layout: subnegotiation version, user length, user, password length, password. Empty
  // credentials give two zero lengths.
  QByteArray request;
  request.append(static_cast<char>(kUserPassVersion));
  request.append(static_cast<char>(user.size()));
  request.append(user);
  request.append(static_cast<char>(password.size()));
  request.append(password);
  ok = true;
  return request;
}

QByteArray TSocks5Negotiator::ConnectRequest() const {
  QByteArray request;
  request.append(static_cast<char>(kSocksVersion));
  request.append(static_cast<char>(kCommandConnect));
  // The reserved byte, followed by the address type and the address.
  request.append(static_cast<char>(0x00));
  if (const auto address = ParseDottedIPv4(TargetHost)) {
    request.append(static_cast<char>(kAddressIPv4));
    for (uint8_t b : *address) {
      request.append(static_cast<char>(b));
    }
  } else {
    // The length was checked when the connection was started.
    const QByteArray name = EncodeHostName(TargetHost).left(kMaxFieldLength);
    request.append(static_cast<char>(kAddressDomain));
    request.append(static_cast<char>(name.size()));
    request.append(name);
  }
  // The port goes big-endian: 1080 is sent as 0x04 0x38.
  request.append(static_cast<char>(TargetPort >> 8));
  request.append(static_cast<char>(TargetPort & 0xFF));
  return request;
}

TSocks5Negotiator::TFeedResult TSocks5Negotiator::Feed(const char* data, int64_t size,
                                                       QByteArray& output) {
  TFeedResult result;
  for (;;) {
    // Each step is given the bytes after those already consumed, and it adds its own to
    // result.Consumed. Example: a reply of only 05 00 is consumed, the connect request is
    // appended, and the next step finds no bytes, so the call returns NeedMore with Consumed 2.
    const std::optional<TResult> stop =
        TakeStep(data + result.Consumed, size - result.Consumed, result.Consumed, output);
    if (stop) {
      result.Result = *stop;
      return result;
    }
  }
}

std::optional<TSocks5Negotiator::TResult> TSocks5Negotiator::TakeStep(const char* p,
                                                                      int64_t available,
                                                                      int64_t& consumed,
                                                                      QByteArray& output) {
  switch (Current) {
  // Feed before Start: any bytes fail the negotiation, while an empty feed only waits.
  case TStep::Idle:
    // Nothing was asked yet; whatever the proxy says is not an answer.
    return available > 0 ? Fail(kErrSocksNegotiation, TcpErrorText(kErrSocksNegotiation))
                         : TResult::NeedMore;
  case TStep::Greeting:
    return TakeGreeting(p, available, consumed, output);
  case TStep::Authentication:
    return TakeAuthentication(p, available, consumed, output);
  case TStep::Connect:
    return TakeConnectReply(p, available, consumed);
  case TStep::Done:
    // Done consumes nothing, so bytes after the final reply stay with the caller for the target.
    return TResult::Done;
  case TStep::Failed:
    break;
  }
  return TResult::Failed;
}

std::optional<TSocks5Negotiator::TResult> TSocks5Negotiator::TakeGreeting(const char* p,
                                                                          int64_t available,
                                                                          int64_t& consumed,
                                                                          QByteArray& output) {
  if (available < 2) {
    return TResult::NeedMore;
  }
  const uint8_t version = ByteAt(p, 0);
  const uint8_t method = ByteAt(p, 1);
  // The two bytes count as consumed even when the answer is refused.
  consumed += 2;
  // Any method other than the two handled here, including a proxy that accepts none, fails the
  // negotiation.
  if (version != kSocksVersion || (method != kMethodNone && method != kMethodUserPass)) {
    return Fail(kErrSocksNegotiation, TcpErrorText(kErrSocksNegotiation));
  }
  // The proxy's choice decides, whatever we offered: a proxy that wants credentials gets ours,
  // even empty ones.
  if (method == kMethodUserPass) {
    bool ok = false;
    const QByteArray request = AuthenticationRequest(ok);
    if (!ok) {
      // Fail has already recorded the error, so the result is returned directly.
      return TResult::Failed;
    }
    output.append(request);
    Current = TStep::Authentication;
  } else {
    output.append(ConnectRequest());
    Current = TStep::Connect;
  }
  return std::nullopt;
}

std::optional<TSocks5Negotiator::TResult>
TSocks5Negotiator::TakeAuthentication(const char* p, int64_t available, int64_t& consumed,
                                      QByteArray& output) {
  if (available < 2) {
    return TResult::NeedMore;
  }
  // Only the status byte decides; byte 0 is not read.
  const uint8_t status = ByteAt(p, 1);
  consumed += 2;
  if (status != 0x00) {
    return Fail(kErrSocksAuth, TcpErrorText(kErrSocksAuth));
  }
  output.append(ConnectRequest());
  Current = TStep::Connect;
  return std::nullopt;
}

TSocks5Negotiator::TResult TSocks5Negotiator::TakeConnectReply(const char* p, int64_t available,
                                                               int64_t& consumed) {
  // Five bytes are needed before the length is known, since for a domain the fifth byte holds its
  // length.
  if (available < 5) {
    return TResult::NeedMore;
  }
  const uint8_t reply = ByteAt(p, 1);
  const uint8_t addressType = ByteAt(p, 3);
  // The reply's whole length: its fixed part, the bound address and the port.
  int64_t length = 0;
  switch (addressType) {
  case kAddressIPv4:
    length = 10;
    break;
  case kAddressDomain:
    length = 7 + ByteAt(p, 4);
    break;
  case kAddressIPv6:
    length = 22;
    break;
  default:
    return Fail(kErrSocksNegotiation,
                QStringLiteral("Socks5 Address type #%1 not supported").arg(addressType));
  }
  if (available < length) {
    return TResult::NeedMore;
  }
  // The whole reply is consumed even when it reports an error.
  consumed += length;
  if (reply != 0x00) {
    // Each nonzero reply code maps to its own error number, offset from kErrSocksBase.
    return Fail(kErrSocksBase + reply, TcpErrorText(kErrSocksBase + reply));
  }
  Current = TStep::Done;
  return TResult::Done;
}

} // namespace tessra
