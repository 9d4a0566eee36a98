#pragma once

#include <deque>

#include <QObject>
#include <QPointer>

#include "keyring/PasswordVault.h"

namespace tessra::test {

// A vault that holds every request until the test answers it, so a test can look at the keeper
// while the keyring is still busy.
class THeldVault : public TPasswordVault {
public:
  struct TRequest {
    QString Kind, Key;
    QByteArray Secret;
    QPointer<QObject> Context;
    TReadDone ReadDone;
    TDone Done;
  };

  void Read(const QString& key, QObject* context, TReadDone done) override {
    Requests.push_back({QStringLiteral("read"), key, {}, context, std::move(done), {}});
  }
  void Write(const QString& key, const QByteArray& secret, QObject* context, TDone done) override {
    Requests.push_back({QStringLiteral("write"), key, secret, context, {}, std::move(done)});
  }
  void Remove(const QString& key, QObject* context, TDone done) override {
    Requests.push_back({QStringLiteral("remove"), key, {}, context, {}, std::move(done)});
  }

  // Answers the oldest request; returns what it asked for ("write Logins\Bob=pw").
  QString Answer(TVaultResult result, const QByteArray& secret = {}) {
    TRequest request = std::move(Requests.front());
    Requests.pop_front();
    if (request.Context) {
      if (request.ReadDone) {
        request.ReadDone(result, secret);
      } else {
        request.Done(result);
      }
    }
    return request.Kind + QLatin1Char(' ') + request.Key +
           (request.Kind == QStringLiteral("write") ? QLatin1Char('=') + request.Secret
                                                    : QString());
  }

  std::deque<TRequest> Requests;
};

} // namespace tessra::test
