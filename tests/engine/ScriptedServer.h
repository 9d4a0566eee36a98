#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include "common/WaitUntil.h"
#include "engine/VeyraChatPacket.h"

namespace tessra::test {

// One packet the client sent, read by the outgoing table.
struct TClientPacket {
  int Kind = -1; // outgoing table index, -1 for a number not in the table
  int32_t Number = 0;
  TBytes Payload;
  std::vector<TPacketParam> Params;
};

// A chat server that plays its side of a conversation from the test and
// records every packet the client sent. Listens on 127.0.0.1 only.
class TScriptedServer {
public:
  TScriptedServer() {
    Server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&Server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = Server.nextPendingConnection()) {
        Peer.reset(s);
        QObject::connect(s, &QTcpSocket::readyRead, [this] { ReadClient(); });
      }
    });
  }

  quint16 Port() const { return Server.serverPort(); }
  bool WaitForClient(int timeoutMs = 5000) {
    return WaitUntil([this] { return Peer != nullptr; }, timeoutMs);
  }
  QTcpSocket* Socket() { return Peer.get(); }

  // The "Login CharacterList" of the scripted account: the one character Ann, id 101.
  static std::vector<TPacketParam> AnnCharacterList() {
    return {TPacketParam::IntegerArray({101}), TPacketParam::StringArray({"Ann"}),
            TPacketParam::IntegerArray({60}), TPacketParam::IntegerArray({1})};
  }

  // The server's side of a plain login, each step after the client's answer to the last: the
  // seed, Ann's character list and "Login Result OK". False when the client never connects or
  // stops answering.
  bool PlayLogin() {
    if (!WaitForClient()) {
      return false;
    }
    Send(ipLoginSeed, {TPacketParam::String("seed")});
    if (!Take(opLoginResponseGetCharList)) {
      return false;
    }
    Send(ipLoginCharacterList, AnnCharacterList());
    if (!Take(opLoginSelectCharacter)) {
      return false;
    }
    Send(ipLoginResultOK, {});
    return true;
  }

  void SendRaw(const TBytes& bytes) {
    Peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
    Peer->flush();
  }
  void Send(uint8_t incomingKind, const std::vector<TPacketParam>& values) {
    SendRaw(BuildIncomingFrame(incomingKind, values));
  }
  // Writes the bytes and hangs up right behind them, a close or (reset) an abortive close,
  // without running the event loop in between, so the client finds the bytes and the end of the
  // connection together. False when the bytes could not all be handed over first.
  bool SendRawAndHangUp(const TBytes& bytes, bool reset) {
    Peer->write(bytes.data(), static_cast<qint64>(bytes.size()));
    QElapsedTimer timer;
    timer.start();
    while (Peer->bytesToWrite() > 0 && timer.elapsed() < 5000) {
      Peer->waitForBytesWritten(100);
    }
    // On loopback what the kernel has sent is already in the client's receive queue; a reset
    // drops only what it still holds.
    const int fd = static_cast<int>(Peer->socketDescriptor());
    int unsent = 1;
    while (ioctl(fd, SIOCOUTQNSD, &unsent) == 0 && unsent > 0 && timer.elapsed() < 5000) {
    }
    if (Peer->bytesToWrite() > 0 || unsent > 0) {
      return false;
    }
    if (reset) {
      const linger abortive{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
      Peer->abort();
    } else {
      Peer->disconnectFromHost();
    }
    return true;
  }
  void Close() {
    if (Peer) {
      Peer->disconnectFromHost();
    }
  }

  std::vector<TClientPacket> Received;

  // Waits for the next packet of that kind that has not been taken yet.
  std::optional<TClientPacket> Take(int kind, int timeoutMs = 5000) {
    std::optional<TClientPacket> found;
    WaitUntil(
        [&] {
          for (size_t i = Taken; i < Received.size(); ++i) {
            if (Received[i].Kind == kind) {
              found = Received[i];
              Taken = i + 1;
              return true;
            }
          }
          return false;
        },
        timeoutMs);
    return found;
  }
  size_t CountOf(int kind) const {
    size_t n = 0;
    for (const auto& p : Received) {
      n += p.Kind == kind ? 1 : 0;
    }
    return n;
  }

private:
  void ReadClient() {
    const QByteArray bytes = Peer->readAll();
    Buffer.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    while (Buffer.size() >= 4) {
      const auto b = [this](size_t i) { return static_cast<uint8_t>(Buffer[i]); };
      const size_t length = (b(2) << 8) | b(3);
      if (Buffer.size() < 4 + length) {
        break;
      }
      TClientPacket p;
      p.Number = static_cast<int16_t>((b(0) << 8) | b(1));
      p.Kind = OutgoingTypeIndex(p.Number);
      p.Payload = Buffer.substr(4, length);
      if (p.Kind >= 0 && p.Kind != opCc) {
        p.Params = ReadOutgoingPayload(static_cast<uint8_t>(p.Kind), p.Payload);
      }
      Received.push_back(std::move(p));
      Buffer.erase(0, 4 + length);
    }
  }

  QTcpServer Server;
  std::unique_ptr<QTcpSocket> Peer;
  TBytes Buffer;
  size_t Taken = 0;
};

} // namespace tessra::test
