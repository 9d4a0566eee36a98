/*
 * Runs one chat connection through its login handshake and then relays its traffic in both
 * directions. Connection events feed ReceivePacket, which cuts the buffered bytes into framed
 * packets. Each packet is checked against the current state's allowed kinds and passed to a
 * per-kind handler, which updates the name, character, friend and group lists and raises the
 * host's callbacks. Outgoing packets are checked against the same state table: chat messages are
 * paced through a queue drained by a repeating timer, while login and control packets are written
 * at once. A keep-alive timer pings after silence and reports the server as gone if no data
 * follows, and a close drains what was buffered, clears the lists and steps through Disconnecting
 * to Disconnected.
 */
#include "engine/VeyraChat.h"

#include <QDateTime>
#include <QTime>

#include "common/ChatException.h"
#include "common/Trace.h"
#include "engine/BytesText.h"
#include "engine/ChatConnection.h"
#include "engine/LoginKey.h"
#include "engine/VeyraBlob.h"

namespace tessra {

namespace {

// Gap between paced sends. SendPacket writes the first packet at once and starts a repeating timer
// at this interval, and each tick then sends one queued packet.
constexpr int kPaceIntervalMs = 3300;
// After a close, the same send timer is reused at this short interval to poll until the connection
// no longer reports itself connected.
constexpr int kDisconnectPollMs = 5;
// How often the keep-alive check runs, so a ping or a no-answer report can come up to this long
// after its limit has passed.
constexpr int kKeepAliveIntervalMs = 5000;
// Time since the last write after which a logged-in engine sends a ping.
constexpr uint32_t kKeepAliveSilenceMs = 60000;
// Nothing at all received for two keep-alive periods after a ping: the server is gone, whatever
// the socket says. Reported with the code the connection gives a connection that timed out.
constexpr uint32_t kNoAnswerMs = 2 * kKeepAliveSilenceMs;
constexpr int kErrNoAnswer = 10060;
// A burst is handled a slice at a time: after this many packets the rest waits
// for a follow-up pass, so the window repaints and takes input in between.
constexpr int kPacketsPerPass = 500;

// Builds a mask with one bit per listed kind: Bits({1, 3}) gives binary 1010, which is 10. Each
// kind must be below 32 for the shift to fit.
constexpr uint32_t Bits(std::initializer_list<int> kinds) {
  uint32_t bits = 0;
  for (int k : kinds) {
    bits |= 1u << k;
  }
  return bits;
}

// Every incoming kind allowed: with N kinds this sets the low N bits.
constexpr uint32_t kAllIncoming = (1u << kIncomingPacketCount) - 1u;
// Every outgoing kind except opPrivategroupClientPart, which even the logged-in state refuses to
// send.
constexpr uint32_t kAllOutgoing =
    ((1u << kOutgoingPacketCount) - 1u) & ~(1u << opPrivategroupClientPart);

// One row per TChatState, in the enum's order, because ChatStateInfo indexes this array by the
// state's value. Each row holds the name, the mask of accepted incoming kinds and the mask of
// allowed outgoing kinds. Each login step accepts only the packets of that step, and Logged In
// accepts all of them.
const TChatStateInfo kChatStateTable[] = {
    {"Disconnected", 0, 0},
    {"Connecting", Bits({ipLoginSeed}), 0},
    {"Authorizing", 0, Bits({opLoginResponseGetCharList})},
    {"Awaiting Authoriziation", Bits({ipLoginResultError, ipLoginCharacterList}), 0},
    {"Ready for Login", 0, Bits({opLoginSelectCharacter})},
    {"Awaiting Login Result", Bits({ipLoginResultOK, ipLoginResultError}), 0},
    {"Logged In", kAllIncoming, kAllOutgoing},
    {"Disconnecting", Bits({ipLoginCanceled}), 0},
};

// Booleans are written into traces as "-1" or "0".
QString BoolText(bool value) {
  return value ? QStringLiteral("-1") : QStringLiteral("0");
}

QString OrDash(const QString& s) {
  return s.isEmpty() ? QStringLiteral("-") : s;
}

// A null parameter yields no data at all, which is different from present but empty data, so blob
// creation can tell an absent payload apart.
std::optional<TBytes> DataOf(const TPacketParam& p) {
  if (p.IsNull()) {
    return std::nullopt;
  }
  return p.AsData();
}

} // namespace

const TChatStateInfo& ChatStateInfo(TChatState state) {
  // Masking with 7 keeps the index inside the table's eight rows.
  return kChatStateTable[static_cast<size_t>(state) & 7u];
}

QString ChatStateName(TChatState state) {
  return QString::fromLatin1(ChatStateInfo(state).Name);
}

bool IncomingAllowed(TChatState state, int kind) {
  // Kinds outside 0..31 are refused before shifting, so a negative index or one wider than the
  // 32-bit mask reads as not allowed.
  return kind >= 0 && kind <= 31 && (ChatStateInfo(state).Incoming & (1u << kind)) != 0;
}

bool OutgoingAllowed(TChatState state, int kind) {
  return kind >= 0 && kind <= 31 && (ChatStateInfo(state).Outgoing & (1u << kind)) != 0;
}

// A null tick source or a null connection is replaced by an owned default (steady ticks, TCP). The
// connection must exist before WireConnection installs its callbacks on it.
TVeyraChat::TVeyraChat(QObject* parent, const TTickSource* ticks,
                       std::unique_ptr<TChatConnection> connection)
    : QObject(parent), Ticks(ticks), Client(std::move(connection)), Names(*this), Friends(*this),
      Groups(*this) {
  TraceEngine(QStringLiteral("TVeyraChat.Create"));
  if (Ticks == nullptr) {
    OwnTicks = std::make_unique<TSteadyTickSource>();
    Ticks = OwnTicks.get();
  }
  ServerValueHex = kVeyraServerValueHex;
  if (!Client) {
    Client = std::make_unique<TTcpChatConnection>();
  }
  WireConnection();
  WireTimers();
}

// The connection's events: a close or data wakes the dispatch, errors and failures are reported,
// the rest is traced.
void TVeyraChat::WireConnection() {
  // A failed connect goes down the same path as a close, so the host sees the same drain, cleanup
  // and disconnect sequence.
  Client->OnConnectFailed = [this] {
    TraceEngine(QStringLiteral("TVeyraChat.SockConnectFailed"));
    SocketEvent(kSocketClosed);
  };
  Client->OnClose = [this] {
    TraceEngine(QStringLiteral("TVeyraChat.SockCloseEvent"));
    SocketEvent(kSocketClosed);
  };
  Client->OnDataAvailable = [this] {
    // Any incoming data counts as the server answering. It clears the pending-ping mark that
    // KeepAliveEvent measures from.
    PingUnanswered.reset();
    TraceEngine(QStringLiteral("TVeyraChat.SockDataAvailableEvent: Conn: %1:%2, SocketConn: %1:%2, "
                               "peek: %3")
                    .arg(Client->Host(), Client->Port())
                    .arg(std::min<int64_t>(Client->Buffered(), 10)));
    // Data arriving while the connection or its proxy is still negotiating belongs to that
    // handshake and is not parsed as chat packets.
    if (!Client->IsNegotiating() && !Client->ProxyNegotiating()) {
      SocketEvent(kSocketDataAvailable);
    }
  };
  Client->OnError = [this](int code, const QString& text) {
    TraceEngine(QStringLiteral("TVeyraChat.SockErrorEvent: %1: %2").arg(code).arg(text));
    TraceEngine(QStringLiteral("TVeyraChat.SocketError: %1").arg(code));
    int errorCode = code;
    // Socket errors reach the host only as a code. The engine state does not change here.
    if (OnError) {
      OnError(*this, errorCode);
    }
  };
  Client->OnException = [this](const std::exception& e) {
    TraceEngine(QStringLiteral("TVeyraChat.SockExceptionEvent: ") + QString::fromUtf8(e.what()));
    // Exceptions raised inside the connection take the same reporting path as errors from the
    // timers and dispatch.
    ReportException(e);
  };
  Client->OnStateChange = [](TSocketState oldState, TSocketState newState) {
    TraceEngine(QStringLiteral("TVeyraChat.SockStateChangeEvent: ") + SocketStateName(oldState) +
                QStringLiteral(" -> ") + SocketStateName(newState));
  };
  Client->OnClientStateChange = [](TClientState oldState, TClientState newState) {
    TraceEngine(QStringLiteral("TVeyraChat.StateChangeEvent: ") + ClientStateName(oldState) +
                QStringLiteral(" -> ") + ClientStateName(newState));
  };
  Client->OnNegotiating = [this] {
    const auto& proxy = Client->Proxy();
    TraceEngine(QStringLiteral("TVeyraChat.SockNegotiatingEvent: Proxy: %1:%2, Socket: %3:%4")
                    .arg(OrDash(proxy ? proxy->Host : QString()),
                         OrDash(proxy ? proxy->Port : QString()), Client->Host(), Client->Port()));
  };
}

// The send queue's pacing and the keep-alive; a failure inside either is reported, never thrown
// into the event loop.
void TVeyraChat::WireTimers() {
  // This timer repeats and serves two purposes: it paces the send queue while logged in and polls
  // for the end of a disconnect. TimerEvent picks the behaviour by state.
  SendTimerObj.setSingleShot(false);
  connect(&SendTimerObj, &QTimer::timeout, this, [this] {
    // TimerEvent can throw, for example when a queued packet's kind is no longer allowed after the
    // state changed. The exception is caught here and reported.
    try {
      TimerEvent();
    } catch (const std::exception& e) {
      ReportException(e);
    }
  });
  // Only the interval is set here. TakeLoginOk starts this timer and CleanUp stops it.
  KeepAliveTimerObj.setInterval(kKeepAliveIntervalMs);
  connect(&KeepAliveTimerObj, &QTimer::timeout, this, [this] {
    try {
      KeepAliveEvent();
    } catch (const std::exception& e) {
      ReportException(e);
    }
  });
}

TVeyraChat::~TVeyraChat() {
  TraceEngine(QStringLiteral("TVeyraChat.Destroy"));
  // No event is raised and no packet is sent from here on.
  Client->DetachHandlers();
  Aborted = true;
  // Waiters on the name list are woken with the abort code, so nothing stays blocked on an engine
  // that is going away.
  Names.WakeWaiters(TNameList::kEngineAborted);
  SendTimerObj.stop();
  KeepAliveTimerObj.stop();
  SendQueue.clear();
}

void TVeyraChat::SetState(TChatState state) {
  CurrentState = state;
}

// Without an OnException handler, errors are only logged as a warning; they are never rethrown.
void TVeyraChat::ReportException(const std::exception& e) {
  if (OnException) {
    OnException(*this, e);
  } else {
    qCWarning(lcTessraEngine).noquote() << "Unhandled engine error:" << e.what();
  }
}

// Waiting for names is only worthwhile while logged in, still connected and not aborted.
bool TVeyraChat::CanWaitForNames() const {
  return CurrentState == TChatState::csLoggedIn && Client->IsConnected() && !Aborted;
}

void TVeyraChat::Abort() {
  // Sets the abort flag and wakes every name waiter with kEngineAborted, so blocking lookups
  // return instead of waiting on.
  Aborted = true;
  Names.WakeWaiters(TNameList::kEngineAborted);
}

// ---------------------------------------------------------------- connection

void TVeyraChat::Connect() {
  TraceEngine(QStringLiteral("TVeyraChat.Connect"));
  // The selected dimension supplies the host and port. Without one nothing is attempted.
  if (Dimension == nullptr) {
    throw TChatException("No dimension selected");
  }
  if (CurrentState != TChatState::csDisconnected || Client->Active()) {
    // The host disables its connect command while connected; a second
    // connection on the same engine would tear the first one's state apart.
    throw TChatException(FormatMessage("Cannot connect while the connection is %s",
                                       {ChatStateInfo(CurrentState).Name}));
  }
  // Target and proxy are set on every connect, so proxy changes made through SetProxy take effect
  // here.
  Client->SetTarget(Dimension->Host, QString::number(Dimension->Port));
  if (ProxySettings.Enabled) {
    TSocks5Proxy proxy;
    proxy.Host = ProxySettings.Host;
    proxy.Port = ProxySettings.Port;
    // The stored Version5 flag becomes the proxy's Authenticate flag, and host names are resolved
    // at the proxy.
    proxy.Authenticate = ProxySettings.Version5;
    proxy.User = ProxySettings.User;
    proxy.Password = ProxySettings.Pass;
    proxy.ResolveAtProxy = true;
    Client->SetProxy(proxy);
  } else {
    Client->SetProxy(std::nullopt);
  }
  Client->Activate();
  // Clearing LoginAbandoned lets dispatch run again on the new connection after an earlier login
  // was given up.
  LoginAbandoned = false;
  // Connecting accepts only the login seed, so the server's seed is what moves the login on.
  SetState(TChatState::csConnecting);
}

void TVeyraChat::Disconnect() {
  TraceEngine(QStringLiteral("TVeyraChat.Disconnect"));
  Client->Deactivate();
}

TBytes TVeyraChat::GenLoginKey() const {
  TraceEngine(QStringLiteral("TVeyraChat.GenLoginKey"));
  // The key is built from the user name, the seed kept from the last Login Seed packet, the
  // password and the server value.
  return tessra::GenLoginKey(UserName, Seed, Password, ServerValueHex, SystemRandomByte);
}

void TVeyraChat::Authorize() {
  TraceEngine(QStringLiteral("TVeyraChat.Authorize"));
  // Both credentials are checked before any key is built; if either is missing, the call throws
  // and nothing is sent.
  if (UserName.empty()) {
    throw TChatException("Need a username!");
  }
  if (Password.empty()) {
    throw TChatException("No password!");
  }
  const TBytes key = GenLoginKey();
  // Written at once rather than through the paced queue. The packet carries an integer 0, the user
  // name and the generated key.
  SendPacketNoWait(std::make_unique<TVeyraChatOutgoingPacket>(
      opLoginResponseGetCharList,
      std::vector<TPacketParam>{TPacketParam::Integer(0), TPacketParam::String(UserName),
                                TPacketParam::String(key)}));
  // Awaiting Authorization accepts only a login error or the character list.
  SetState(TChatState::csAwaitingAuthorization);
}

// ----------------------------------------------------------------- send path

void TVeyraChat::SendPacket(std::unique_ptr<TVeyraChatOutgoingPacket> packet) {
  TraceEngine(QStringLiteral("TVeyraChat.SendPacket"));
  // A running timer means pacing is in progress, so the packet joins the queue. For example, three
  // tells sent together go out at 0 s, about 3.3 s and about 6.6 s.
  if (SendTimerObj.isActive()) {
    SendQueue.push_back(std::move(packet));
    return;
  }
  SendPacketNoWait(std::move(packet));
  SendTimerObj.setInterval(kPaceIntervalMs);
  SendTimerObj.start();
}

void TVeyraChat::SendPacketNoWait(std::unique_ptr<TVeyraChatOutgoingPacket> packet) {
  TraceEngine(QStringLiteral("TVeyraChat.SendPacketNoWait"));
  // The kind is checked against the current state. A disallowed packet throws, and nothing is
  // written.
  if (!OutgoingAllowed(CurrentState, packet->TypeIndex())) {
    throw TChatException(FormatMessage("Packet type %s not allowed in state %s",
                                       {packet->Info().Name, ChatStateInfo(CurrentState).Name}));
  }
  if (Draining) {
    // A handler answering a message that came before the close: there is no one left to
    // receive the answer.
    TraceEngine(QStringLiteral("TVeyraChat.SendPacketNoWait: connection closed, dropped"));
    return;
  }
  const TBytes frame = packet->BuildFrame();
  Client->Write(frame.data(), static_cast<int64_t>(frame.size()));
  // LastSend is what the keep-alive measures silence from. Every real write, paced or not, resets
  // it.
  LastSend = Now();
}

void TVeyraChat::TimerEvent() {
  TraceEngine(QStringLiteral("TVeyraChat.TimerEvent"));
  // The queue is drained only while logged in, one packet per tick. When the queue is empty the
  // timer stops, so the next SendPacket writes at once again.
  if (CurrentState == TChatState::csLoggedIn) {
    if (SendQueue.empty()) {
      SendTimerObj.stop();
    } else {
      std::unique_ptr<TVeyraChatOutgoingPacket> next = std::move(SendQueue.front());
      SendQueue.pop_front();
      SendPacketNoWait(std::move(next));
    }
  } else if (CurrentState == TChatState::csDisconnecting) {
    if (!Client->IsConnected()) {
      SendTimerObj.stop();
      SetState(TChatState::csDisconnected);
      if (OnDisconnect) {
        OnDisconnect(*this);
      }
    }
  }
}

void TVeyraChat::KeepAliveEvent() {
  TraceEngine(QStringLiteral("TVeyraChat.KeepAliveEvent"));
  // An unanswered ping older than 120000 ms means the server is gone. Because checks come every 5
  // s, this fires on the first check after that limit. Example: a ping at 0 s with no data since
  // is reported at the check after 120 s, not at 120 s itself, since the comparison is strict.
  if (CurrentState == TChatState::csLoggedIn && PingUnanswered &&
      static_cast<uint32_t>(Now() - *PingUnanswered) > kNoAnswerMs) {
    ServerStoppedAnswering();
    return;
  }
  // No write for more than 60000 ms while logged in: a ping is sent, and Ping records when the
  // wait for an answer began.
  if (CurrentState == TChatState::csLoggedIn &&
      static_cast<uint32_t>(Now() - LastSend) > kKeepAliveSilenceMs) {
    Ping();
  }
}

void TVeyraChat::ServerStoppedAnswering() {
  TraceEngine(QStringLiteral("TVeyraChat.ServerStoppedAnswering"));
  // Cleared first, so the same silence is not reported a second time by a later check.
  PingUnanswered.reset();
  // Raised the way the connection raises its own failures, so the host treats it as one
  // (its line, its reconnect); the engine closes the connection either way.
  int errorCode = kErrNoAnswer;
  if (OnError) {
    OnError(*this, errorCode);
  }
  Disconnect();
}

void TVeyraChat::CleanUp() {
  TraceEngine(QStringLiteral("TVeyraChat.CleanUp"));
  // Everything learned on this connection is dropped: names, groups, friends, characters and the
  // send queue. The keep-alive is stopped and LastSend reset to zero.
  PingUnanswered.reset();
  Names.Clear();
  Groups.Clear();
  Friends.Clear();
  Chars.Clear();
  KeepAliveTimerObj.stop();
  LastSend = 0;
  SendQueue.clear();
}

void TVeyraChat::SocketEvent(int code) {
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("TVeyraChat.SocketEvent: ") + QString::number(code));
  }
  if (code == kSocketClosed) {
    // Order matters here. The drain runs while the lists still hold what the buffered packets
    // refer to and before the state is Disconnecting, because that state makes the drain return at
    // once. Cleanup comes only afterwards.
    DrainAfterClose();
    CleanUp();
    SendTimerObj.stop();
    // The send timer switches from pacing to polling every 5 ms; TimerEvent in Disconnecting then
    // waits for the connection to finish closing.
    SendTimerObj.setInterval(kDisconnectPollMs);
    SetState(TChatState::csDisconnecting);
    SendTimerObj.start();
  } else if (code == kSocketDataAvailable) {
    DispatchPass();
  }
}

// ------------------------------------------------------------------ dispatch

std::unique_ptr<TVeyraChatIncomingPacket> TVeyraChat::ReceivePacket() {
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("TVeyraChat.ReceivePacket"));
  }
  // Nothing is read until the 4-byte header is buffered. While draining, reading goes on from the
  // buffer even though the connection is closed.
  if ((!Client->IsConnected() && !Draining) || Client->IsNegotiating() ||
      Client->ProxyNegotiating() || Client->Buffered() < 4) {
    return nullptr;
  }
  // With tracing on, 20 extra bytes are peeked so the start of the payload appears in the trace.
  const QByteArray head = Client->Peek(EngineTracing() ? 4 + 20 : 4);
  const auto b = [&head](int i) { return static_cast<uint8_t>(head[i]); };
  // Header layout: a big-endian signed 16-bit type, then an unsigned 16-bit length. Example: bytes
  // 00 14 00 0A give type 20 and length 10, so 14 bytes must be buffered; type bytes FF FE give
  // -2.
  const int32_t typeNumber = static_cast<int16_t>((b(0) << 8) | b(1));
  const int length = (b(2) << 8) | b(3);
  if (EngineTracing()) {
    TraceEngine(QStringLiteral("Packet type %1 size %2 ")
                    .arg(typeNumber)
                    .arg(length)
                    .append(QString::fromLatin1(head.mid(4))));
  }
  // Wait for the whole payload; it stays buffered until then, so a packet is
  // always handled whole and in arrival order.
  if (Client->Buffered() < 4 + int64_t{length}) {
    return nullptr;
  }
  // The kind is recorded before anything is consumed, so DispatchPass's error handling knows which
  // kind was taken even if this packet fails.
  TakenKind = IncomingTypeIndex(typeNumber);
  Client->Read(4);
  const QByteArray payload = Client->Read(length);
  if (length > kMaxFieldLength) {
    // Skipped whole, so the stream stays in step with the server.
    throw TChatException(FormatMessage(
        "Malformed packet \"%s\": payload length %s is 0x8000 or more",
        {IncomingPacketTable[IncomingTypeIndex(typeNumber)].Name, std::to_string(length)}));
  }
  return std::make_unique<TVeyraChatIncomingPacket>(typeNumber, RawBytes(payload));
}

// Reads the same header as ReceivePacket without consuming it. Unlike ReceivePacket, a closed
// connection always answers false here.
bool TVeyraChat::WholePacketBuffered() const {
  if (!Client->IsConnected() || Client->IsNegotiating() || Client->ProxyNegotiating() ||
      Client->Buffered() < 4) {
    return false;
  }
  const QByteArray head = Client->Peek(4);
  const int length = (static_cast<uint8_t>(head[2]) << 8) | static_cast<uint8_t>(head[3]);
  return Client->Buffered() >= 4 + int64_t{length};
}

void TVeyraChat::ScheduleFollowUpPass() {
  // Only a whole packet is worth a pass: the rest of a torn one comes with the
  // next data notification, and posting passes until then would spin.
  if (FollowUpPending || !WholePacketBuffered()) {
    return;
  }
  // FollowUpPending allows only one posted pass at a time. It is cleared when that pass starts
  // running.
  FollowUpPending = true;
  // A zero-delay single shot runs on a later event loop turn, after repaints and input that were
  // already waiting.
  QTimer::singleShot(0, this, [this] {
    FollowUpPending = false;
    try {
      // The connection may have closed between posting and running, in which case nothing is read.
      if (Client->IsConnected()) {
        SocketEvent(kSocketDataAvailable);
      }
    } catch (const std::exception& e) {
      ReportException(e);
    }
  });
}

void TVeyraChat::DispatchPass() {
  // Once a login has been abandoned, nothing more from this connection is handled. Connect clears
  // the flag.
  if (LoginAbandoned) {
    return;
  }
  const char* handling = nullptr;
  // stepState is the state in which the current packet was taken, before its handler changed
  // anything, so LoginCannotGoOn judges a failure by the step that expected the packet.
  TChatState stepState = CurrentState;
  try {
    std::unique_ptr<TVeyraChatIncomingPacket> packet = ReceivePacket();
    int handled = 0;
    while (packet) {
      handling = packet->Info().Name;
      bool endPass = false;
      DispatchOne(*packet, endPass);
      packet.reset();
      // A handler may end the pass, as the login seed does after replying. Otherwise the pass
      // stops after 500 packets, and the follow-up pass takes the rest.
      if (endPass || ++handled == kPacketsPerPass) {
        break;
      }
      stepState = CurrentState;
      packet = ReceivePacket();
    }
  } catch (const std::exception& e) {
    if (LoginCannotGoOn(stepState, TakenKind)) {
      // The packet the login was waiting for is unusable and no other can take its place:
      // waiting on would leave the user looking at a login that never ends. What the server
      // sends until the close is not taken up any more.
      LoginAbandoned = true;
      Disconnect();
      throw TChatException(FormatMessage("Login failed at \"%s\": %s",
                                         {IncomingPacketTable[TakenKind].Name, e.what()}));
    }
    // Whatever is still buffered is handled by a later pass, so one bad
    // packet never stalls the ones behind it.
    ScheduleFollowUpPass();
    if (handling != nullptr) {
      throw TChatException(FormatMessage("Error in packet handler, packet type: %s, error %s",
                                         {handling, e.what()}));
    }
    // A failure before any handler ran, such as a framing error, is rethrown unchanged.
    throw;
  }
  // If whole packets remain because of the cap or an endPass, another pass is posted.
  ScheduleFollowUpPass();
}

void TVeyraChat::DrainAfterClose() {
  // The server may write a burst and hang up at once: the close then arrives right behind the
  // one data notification, with most of the burst still buffered. Everything whole that came
  // before the close is delivered now, in order, before the disconnect is reported; there is
  // no later notification to wait for and no event loop turn to keep free.
  if (Draining || LoginAbandoned || CurrentState == TChatState::csDisconnected ||
      CurrentState == TChatState::csDisconnecting) {
    return;
  }
  TraceEngine(QStringLiteral("TVeyraChat.DrainAfterClose"));
  Draining = true;
  // The guard resets Draining whichever way the function leaves.
  const struct TDrainScope {
    bool& Flag;
    ~TDrainScope() { Flag = false; }
  } scope{Draining};
  // The loop ends only when ReceivePacket finds no whole packet left in the buffer.
  for (;;) {
    const char* handling = nullptr;
    try {
      std::unique_ptr<TVeyraChatIncomingPacket> packet = ReceivePacket();
      if (!packet) {
        return;
      }
      handling = packet->Info().Name;
      // A seed or a character list would have the login answer a connection that is gone.
      if (packet->TypeIndex() == ipLoginSeed || packet->TypeIndex() == ipLoginCharacterList) {
        TraceEngine(QStringLiteral("TVeyraChat.DrainAfterClose: skipped ") +
                    QString::fromLatin1(handling));
        continue;
      }
      bool endPass = false;
      // endPass is ignored here: the drain has no event loop turn to yield to.
      DispatchOne(*packet, endPass);
    } catch (const std::exception& e) {
      // One bad packet costs only itself: the reader has taken it whole.
      if (handling != nullptr) {
        ReportException(TChatException(FormatMessage(
            "Error in packet handler, packet type: %s, error %s", {handling, e.what()})));
      } else {
        ReportException(e);
      }
    }
  }
}

// True only in the three waiting login states, and only when the failing kind is one that state
// accepts. Example: a malformed character list in Awaiting Authorization gives true; a name packet
// in that state is refused anyway, so it gives false, as does kind -1.
bool TVeyraChat::LoginCannotGoOn(TChatState state, int kind) {
  const bool loginStep = state == TChatState::csConnecting ||
                         state == TChatState::csAwaitingAuthorization ||
                         state == TChatState::csAwaitingLoginResult;
  return loginStep && kind >= 0 && IncomingAllowed(state, kind);
}

void TVeyraChat::DispatchOne(const TVeyraChatIncomingPacket& packet, bool& endPass) {
  // The repeat is dropped before the allowed check, which would otherwise throw because neither
  // state accepts a seed.
  if (packet.TypeIndex() == ipLoginSeed && (CurrentState == TChatState::csAuthorizing ||
                                            CurrentState == TChatState::csAwaitingAuthorization)) {
    // The server repeating its seed before it has the answer to the last one: that answer is
    // on its way, and refusing each repeat would only fill the console.
    TraceEngine(QStringLiteral("TVeyraChat: repeated Login Seed dropped"));
    return;
  }
  if (!IncomingAllowed(CurrentState, packet.TypeIndex())) {
    throw TChatException(FormatMessage("Packet type %s not allowed in state %s",
                                       {packet.Info().Name, ChatStateInfo(CurrentState).Name}));
  }
  HandlePacket(packet, endPass);
}

// What each incoming kind does, indexed by kind; kinds without an entry (Unknown, Client Unknown,
// the part notices, Pong, Forward, Adm Mux Info, Login canceled) need nothing.
const std::array<TVeyraChat::TPacketHandler, TVeyraChat::kIncomingKinds>&
TVeyraChat::PacketHandlers() {
  // Built once, on first use. Entries left empty are null and are skipped by HandlePacket.
  static const auto table = [] {
    std::array<TPacketHandler, kIncomingKinds> handlers{};
    handlers[ipLoginSeed] = &TVeyraChat::TakeLoginSeed;
    handlers[ipLoginResultOK] = &TVeyraChat::TakeLoginOk;
    handlers[ipLoginResultError] = &TVeyraChat::TakeLoginError;
    handlers[ipLoginCharacterList] = &TVeyraChat::TakeCharacterList;
    handlers[ipClientName] = &TVeyraChat::TakeName;
    handlers[ipLookupResult] = &TVeyraChat::TakeName;
    handlers[ipMessagePrivate] = &TVeyraChat::TakePrivateMessage;
    handlers[ipMessageVicinity] = &TVeyraChat::TakeVicinityMessage;
    handlers[ipMessageAnonVicinity] = &TVeyraChat::TakeVicinityMessage;
    handlers[ipMessageSystem] = &TVeyraChat::TakeSystemMessage;
    handlers[ipOfflineMessage] = &TVeyraChat::TakeOfflineMessages;
    handlers[ipFriendAdded] = &TVeyraChat::TakeFriendAdded;
    handlers[ipFriendRemoved] = &TVeyraChat::TakeFriendRemoved;
    handlers[ipPrivategroupInvited] = &TVeyraChat::TakePrivateGroupInviteOrKick;
    handlers[ipPrivategroupKicked] = &TVeyraChat::TakePrivateGroupInviteOrKick;
    handlers[ipPrivategroupClientJoin] = &TVeyraChat::TakePrivateGroupMember;
    handlers[ipPrivategroupClientPart] = &TVeyraChat::TakePrivateGroupMember;
    handlers[ipPrivategroupDeclined] = &TVeyraChat::TakePrivateGroupMember;
    handlers[ipPrivategroupMessage] = &TVeyraChat::TakePrivateGroupMessage;
    handlers[ipGroupJoin] = &TVeyraChat::TakeGroupJoin;
    handlers[ipGroupMessage] = &TVeyraChat::TakeGroupMessage;
    return handlers;
  }();
  return table;
}

void TVeyraChat::HandlePacket(const TVeyraChatIncomingPacket& packet, bool& endPass) {
  const int kind = packet.TypeIndex();
  // Kinds outside the table's range are ignored rather than indexed.
  if (kind < 0 || kind >= kIncomingKinds) {
    return;
  }
  if (const TPacketHandler handler = PacketHandlers()[static_cast<size_t>(kind)]) {
    (this->*handler)(packet, endPass);
  }
}

void TVeyraChat::TakeLoginSeed(const TVeyraChatIncomingPacket& packet, bool& endPass) {
  // Logged in, the seed starts the login over on the same connection.
  const bool restart = CurrentState == TChatState::csLoggedIn;
  Seed = packet.Params()[0].AsString();
  // The state must be Authorizing before Authorize runs, because only that state allows the reply
  // to be sent. Authorize then moves the state on to Awaiting Authorization.
  SetState(TChatState::csAuthorizing);
  // This pass ends right after the reply; any packets behind the seed wait for a follow-up pass.
  endPass = true;
  Authorize();
  // The host hears of the restart only after the new reply has been sent.
  if (restart && OnLoginRestart) {
    OnLoginRestart(*this);
  }
}

void TVeyraChat::TakeLoginOk(const TVeyraChatIncomingPacket& /*packet*/, bool& /*endPass*/) {
  SetState(TChatState::csLoggedIn);
  // The keep-alive runs only from login until CleanUp stops it.
  KeepAliveTimerObj.start();
  if (OnLogin) {
    OnLogin(*this);
  }
}

void TVeyraChat::TakeLoginError(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  if (OnLoginError) {
    OnLoginError(*this, packet.Params()[0].AsString());
  }
  // The host is told the reason first, then the connection is closed.
  Disconnect();
}

void TVeyraChat::TakeCharacterList(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  const auto& p = packet.Params();
  const auto& ids = p[0].AsIntegerArray();
  const auto& names = p[1].AsStringArray();
  const auto& numbers = p[2].AsIntegerArray();
  const auto& flags = p[3].AsIntegerArray();
  // The four arrays are parallel by position, so their lengths must match. A mismatch throws, and
  // in Awaiting Authorization that makes the login give up.
  if (names.size() != ids.size() || numbers.size() != ids.size() || flags.size() != ids.size()) {
    throw TChatException("Malformed packet \"Login CharacterList\": its four arrays differ in "
                         "length");
  }
  // The character list is replaced. Each id is added to the name list, which is not cleared here.
  Chars.Clear();
  for (size_t k = 0; k < ids.size(); ++k) {
    Chars.Add(names[k], numbers[k], flags[k] != 0);
    Names.Add(names[k], ids[k]);
  }
  // Ready for Login allows only the character selection that Login2 sends.
  SetState(TChatState::csReadyForLogin);
  if (OnConnect) {
    OnConnect(*this);
  }
}

void TVeyraChat::TakeName(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  // The parameters hold the id first and the name second.
  Names.Add(packet.Params()[1].AsString(), packet.Params()[0].AsInteger());
}

void TVeyraChat::TakePrivateMessage(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  if (!OnPrivateMessage) {
    return;
  }
  const auto& p = packet.Params();
  // The blob is built before the sender lookup. A message from an unknown id is dropped.
  std::unique_ptr<TBlob> blob = CreateBlob(ipMessagePrivate, DataOf(p[2]));
  const TBytes name = Names.GetName(p[0].AsInteger());
  if (!name.empty()) {
    OnPrivateMessage(*this, name, p[1].AsString(), blob.get());
  }
}

void TVeyraChat::TakeVicinityMessage(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  if (OnSystemMessage) {
    // Vicinity messages, anonymous or not, go to the system message handler with parameter 1 as
    // the text.
    OnSystemMessage(*this, packet.Params()[1].AsString());
  }
}

void TVeyraChat::TakeSystemMessage(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  if (OnSystemMessage) {
    OnSystemMessage(*this, packet.Params()[0].AsString());
  }
}

void TVeyraChat::TakeOfflineMessages(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  if (!OnOfflinePrivMessage) {
    return;
  }
  const auto data = DataOf(packet.Params()[3]);
  std::unique_ptr<TBlob> blob = CreateBlob(ipOfflineMessage, data);
  // Only a string-list blob is delivered, with empty name and text arguments.
  if (const auto* strings = dynamic_cast<const TStringsBlob*>(blob.get())) {
    OnOfflinePrivMessage(*this, TBytes(), TBytes(), strings);
  } else if (blob && data->front() == 'S') {
    // A message list that runs past the end of its data: the stored messages would
    // otherwise vanish without a word.
    throw TChatException("Stream read error");
  }
}

void TVeyraChat::TakeFriendAdded(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  const auto& p = packet.Params();
  const TBytes name = Names.GetName(p[0].AsInteger());
  if (!name.empty()) {
    // No data at all counts as not accepted.
    const TBytes& data = p[2].AsData();
    // Example: data {1} counts as accepted, data {2} does not.
    const bool accepted = !data.empty() && static_cast<uint8_t>(data[0]) == 1;
    Friends.Add(name, p[1].AsInteger() != 0, accepted);
  }
}

void TVeyraChat::TakeFriendRemoved(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  const TBytes name = Names.GetName(packet.Params()[0].AsInteger());
  if (!name.empty()) {
    Friends.Remove(name);
  }
}

void TVeyraChat::TakePrivateGroupInviteOrKick(const TVeyraChatIncomingPacket& packet,
                                              bool& /*endPass*/) {
  const TBytes group = Names.GetName(packet.Params()[0].AsInteger());
  // Invite and kick share one layout, and the packet's kind picks which host handler runs.
  const auto& handler =
      packet.TypeIndex() == ipPrivategroupInvited ? OnPrivateGroupInvite : OnPrivateGroupKick;
  if (!group.empty() && handler) {
    handler(*this, group);
  }
}

// A member joined, left or declined the invitation (which reads as leaving).
void TVeyraChat::TakePrivateGroupMember(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  const auto& p = packet.Params();
  const TBytes group = Names.GetName(p[0].AsInteger());
  const auto& handler =
      packet.TypeIndex() == ipPrivategroupClientJoin ? OnPrivateGroupJoin : OnPrivateGroupLeave;
  if (!group.empty() && handler) {
    // Only the group name is checked. The member name passed on may be empty if its id is unknown.
    handler(*this, group, Names.GetName(p[1].AsInteger()));
  }
}

void TVeyraChat::TakePrivateGroupMessage(const TVeyraChatIncomingPacket& packet,
                                         bool& /*endPass*/) {
  const auto& p = packet.Params();
  const TBytes group = Names.GetName(p[0].AsInteger());
  if (!group.empty() && OnPrivateGroupMessage) {
    std::unique_ptr<TBlob> blob = CreateBlob(ipPrivategroupMessage, DataOf(p[3]));
    OnPrivateGroupMessage(*this, group, Names.GetName(p[1].AsInteger()), p[2].AsString(),
                          blob.get());
  }
}

void TVeyraChat::TakeGroupJoin(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  const auto& p = packet.Params();
  // The group id, the name, and the flags read as unsigned.
  Groups.Add(p[0].AsGroupId(), p[1].AsString(), static_cast<uint32_t>(p[2].AsInteger()));
}

void TVeyraChat::TakeGroupMessage(const TVeyraChatIncomingPacket& packet, bool& /*endPass*/) {
  if (!OnGroupMessage) {
    return;
  }
  const auto& p = packet.Params();
  std::unique_ptr<TBlob> blob = CreateBlob(ipGroupMessage, DataOf(p[3]));
  // The group is passed as its index in the group list. The sender name is not checked and may be
  // empty.
  OnGroupMessage(*this, Groups.GetIndex(p[0].AsGroupId()), Names.GetName(p[1].AsInteger()),
                 p[2].AsString(), blob.get());
}

// ------------------------------------------------------- outgoing operations

TBytes TVeyraChat::MessageData(int outgoingKind, const TTextBlob* blob) const {
  // With a blob, the blob encodes itself for the outgoing kind. Without one, the data is a single
  // zero byte.
  if (blob != nullptr) {
    return blob->Encode(outgoingKind);
  }
  return TBytes(1, '\0');
}

void TVeyraChat::Login2(const TBytes& charName) {
  TraceEngine(QStringLiteral("TVeyraChat.Login2 ") + Quoted(Utf8Text(charName)));
  const int32_t id = Names.GetID(charName);
  // Sent unpaced, and the state then waits for the login result.
  SendPacketNoWait(std::make_unique<TVeyraChatOutgoingPacket>(
      opLoginSelectCharacter, std::vector<TPacketParam>{TPacketParam::Integer(id)}));
  SetState(TChatState::csAwaitingLoginResult);
}

void TVeyraChat::SendTell(const TBytes& charName, const TBytes& message, const TTextBlob* blob) {
  TraceEngine(QStringLiteral("TVeyraChat.SendTell ") + Quoted(Utf8Text(charName)));
  const int32_t id = Names.GetID(charName);
  // An unknown name (-1) sends nothing and raises no error.
  if (id == -1) {
    return;
  }
  SendPacket(std::make_unique<TVeyraChatOutgoingPacket>(
      opMessagePrivate,
      std::vector<TPacketParam>{TPacketParam::Integer(id), TPacketParam::String(message),
                                TPacketParam::Data(MessageData(opMessagePrivate, blob))}));
}

void TVeyraChat::SendGroup(int groupIdx, const TBytes& message, const TTextBlob* blob) {
  TraceEngine(QStringLiteral("TVeyraChat.SendGroup ") + Quoted(groupIdx));
  TBytes data = MessageData(opGroupMessage, blob);
  const TGroupId gid = Groups.GetGID(groupIdx);
  // Sent through the paced queue like tells.
  SendPacket(std::make_unique<TVeyraChatOutgoingPacket>(
      opGroupMessage,
      std::vector<TPacketParam>{TPacketParam::GroupId(gid), TPacketParam::String(message),
                                TPacketParam::Data(std::move(data))}));
}

void TVeyraChat::SendGroup2(const TBytes& groupName, const TBytes& message, const TTextBlob* blob) {
  TraceEngine(QStringLiteral("TVeyraChat.SendGroup2 ") + Quoted(Utf8Text(groupName)));
  // The name is resolved to a list index, then sent the same way as SendGroup.
  SendGroup(Groups.IndexOf(groupName), message, blob);
}

void TVeyraChat::IgnoreGroup(int groupIdx) {
  TraceEngine(QStringLiteral("TVeyraChat.IgnoreGroup"));
  // Muting and unmuting use the same group data packet, carrying kGroupMuteFlags or 0. Both are
  // sent unpaced.
  SendPacketNoWait(std::make_unique<TVeyraChatOutgoingPacket>(
      opGroupDataSet, std::vector<TPacketParam>{TPacketParam::GroupId(Groups.GetGID(groupIdx)),
                                                TPacketParam::Integer(kGroupMuteFlags),
                                                TPacketParam::Data(TBytes(1, '\0'))}));
}

void TVeyraChat::UnignoreGroup(int groupIdx) {
  TraceEngine(QStringLiteral("TVeyraChat.UnignoreGroup"));
  SendPacketNoWait(std::make_unique<TVeyraChatOutgoingPacket>(
      opGroupDataSet,
      std::vector<TPacketParam>{TPacketParam::GroupId(Groups.GetGID(groupIdx)),
                                TPacketParam::Integer(0), TPacketParam::Data(TBytes(1, '\0'))}));
}

namespace {
// Builds a packet whose only parameter is one integer id.
std::unique_ptr<TVeyraChatOutgoingPacket> IdPacket(uint8_t kind, int32_t id) {
  return std::make_unique<TVeyraChatOutgoingPacket>(
      kind, std::vector<TPacketParam>{TPacketParam::Integer(id)});
}
} // namespace

void TVeyraChat::PrivateGroupInvite(const TBytes& charName) {
  TraceEngine(QStringLiteral("TVeyraChat.PrivateGroupInvite"));
  const int32_t id = Names.GetID(charName);
  // Each private group call skips an unknown name silently and is sent unpaced.
  if (id != -1) {
    SendPacketNoWait(IdPacket(opPrivategroupInvite, id));
  }
}

void TVeyraChat::PrivateGroupKick(const TBytes& charName) {
  TraceEngine(QStringLiteral("TVeyraChat.PrivateGroupKick"));
  const int32_t id = Names.GetID(charName);
  if (id != -1) {
    SendPacketNoWait(IdPacket(opPrivategroupKick, id));
  }
}

void TVeyraChat::PrivateGroupJoin(const TBytes& groupName) {
  TraceEngine(QStringLiteral("TVeyraChat.PrivateGroupJoin"));
  // Private groups are looked up in the same name list as characters.
  const int32_t id = Names.GetID(groupName);
  if (id != -1) {
    SendPacketNoWait(IdPacket(opPrivategroupJoin, id));
  }
}

void TVeyraChat::PrivateGroupLeave(const TBytes& groupName) {
  TraceEngine(QStringLiteral("TVeyraChat.PrivateGroupLeave"));
  const int32_t id = Names.GetID(groupName);
  if (id != -1) {
    SendPacketNoWait(IdPacket(opPrivategroupPart, id));
  }
}

void TVeyraChat::PrivateGroupKickAll() {
  TraceEngine(QStringLiteral("TVeyraChat.PrivateGroupKickAll"));
  SendPacketNoWait(std::make_unique<TVeyraChatOutgoingPacket>(opPrivategroupKickall,
                                                              std::vector<TPacketParam>{}));
}

void TVeyraChat::PrivateGroupMessage(const TBytes& groupName, const TBytes& message,
                                     const TTextBlob* blob) {
  TraceEngine(QStringLiteral("TVeyraChat.PrivateGroupMessage"));
  const int32_t id = Names.GetID(groupName);
  if (id == -1) {
    return;
  }
  // Paced like tells and group messages.
  SendPacket(std::make_unique<TVeyraChatOutgoingPacket>(
      opPrivategroupMessage,
      std::vector<TPacketParam>{TPacketParam::Integer(id), TPacketParam::String(message),
                                TPacketParam::Data(MessageData(opPrivategroupMessage, blob))}));
}

void TVeyraChat::AddFRiend(const TBytes& charName, bool accepted) {
  TraceEngine(QStringLiteral("TVeyraChat.AddFRiend"));
  const int32_t id = Names.GetID(charName);
  if (id == -1) {
    return;
  }
  // The data byte is 1 or 0, matching what TakeFriendAdded reads back.
  SendPacketNoWait(std::make_unique<TVeyraChatOutgoingPacket>(
      opFriendAdd,
      std::vector<TPacketParam>{TPacketParam::Integer(id),
                                TPacketParam::Data(TBytes(1, accepted ? '\1' : '\0'))}));
}

void TVeyraChat::RemoveFriend(const TBytes& charName) {
  TraceEngine(QStringLiteral("TVeyraChat.RemoveFriend"));
  const int32_t id = Names.GetID(charName);
  if (id != -1) {
    SendPacketNoWait(IdPacket(opFriendRemove, id));
  }
}

void TVeyraChat::Ping() {
  TraceEngine(QStringLiteral("TVeyraChat.Ping"));
  // The one data byte is the low byte of the time of day in seconds, counted
  // from the platform's date origin (1899-12-30) towards 1970-01-01.
  const int64_t secondsOfDay = QTime::currentTime().msecsSinceStartOfDay() / 1000;
  // The offset is 2209075200, a multiple of 256, so the sent byte equals the low byte of
  // secondsOfDay. For example, at 00:05:00 that is 300, giving 44.
  const int64_t originOffset = int64_t{25569} * 86400;
  const auto low = static_cast<char>(static_cast<uint8_t>((secondsOfDay - originOffset) & 0xFF));
  // Only the first unanswered ping's time is kept, so repeated pings do not push back the
  // no-answer limit.
  if (!PingUnanswered) {
    PingUnanswered = Now();
  }
  // The ping goes through the paced queue, so it may wait behind queued messages.
  SendPacket(std::make_unique<TVeyraChatOutgoingPacket>(
      opPing, std::vector<TPacketParam>{TPacketParam::Data(TBytes(1, low))}));
}

void TVeyraChat::SetProxy(bool enabled, bool version5, const QString& host, const QString& port,
                          const QString& user, const QString& pass) {
  // The settings are only stored here; they take effect at the next Connect.
  ProxySettings = TProxySettings{enabled, version5, host, port, user, pass};
  // The password is masked: traces may end up in bug reports.
  TraceEngine(QStringLiteral("TVeyraChat.SetProxy %1: %2:%3 %4: %5/%6")
                  .arg(BoolText(enabled), host, port, BoolText(version5), user,
                       QString(pass.size(), QLatin1Char('*'))));
}

TProxySettings TVeyraChat::GetProxy() const {
  // Traced with the password masked, then returned as a copy.
  const TProxySettings& s = ProxySettings;
  TraceEngine(QStringLiteral("TVeyraChat.GetProxy %1: %2:%3%4: %5/%6")
                  .arg(BoolText(s.Enabled), s.Host, s.Port, BoolText(s.Version5), s.User,
                       QString(s.Pass.size(), QLatin1Char('*'))));
  return s;
}

} // namespace tessra
