#include "keyring/KeychainVault.h"

#include <QObject>
#include <qt6keychain/keychain.h>

namespace tessra {

namespace {

TVaultResult ResultOf(const QKeychain::Job& job) {
  switch (job.error()) {
  case QKeychain::NoError:
    return TVaultResult::kOk;
  case QKeychain::EntryNotFound:
    return TVaultResult::kNotFound;
  default:
    // No service, a locked keyring the user would not open, a refusal: all the same here,
    // the settings file keeps the password instead.
    return TVaultResult::kUnavailable;
  }
}

// The job deletes itself once it has reported. It is not given a parent: destroying a job
// while the keyring still works on it would leave the keyring's answer without a receiver.
template <class TJob> TJob* NewJob(const QString& service, const QString& key) {
  auto* job = new TJob(service);
  job->setAutoDelete(true);
  job->setKey(key);
  return job;
}

} // namespace

void TKeychainVault::Read(const QString& key, QObject* context, TReadDone done) {
  auto* job = NewJob<QKeychain::ReadPasswordJob>(Service, key);
  QObject::connect(job, &QKeychain::Job::finished, context,
                   [done = std::move(done)](QKeychain::Job* finished) {
                     auto* read = static_cast<QKeychain::ReadPasswordJob*>(finished);
                     const TVaultResult result = ResultOf(*read);
                     done(result, result == TVaultResult::kOk ? read->binaryData() : QByteArray());
                   });
  job->start();
}

void TKeychainVault::Write(const QString& key, const QByteArray& secret, QObject* context,
                           TDone done) {
  auto* job = NewJob<QKeychain::WritePasswordJob>(Service, key);
  job->setBinaryData(secret);
  QObject::connect(
      job, &QKeychain::Job::finished, context,
      [done = std::move(done)](QKeychain::Job* finished) { done(ResultOf(*finished)); });
  job->start();
}

void TKeychainVault::Remove(const QString& key, QObject* context, TDone done) {
  auto* job = NewJob<QKeychain::DeletePasswordJob>(Service, key);
  QObject::connect(job, &QKeychain::Job::finished, context,
                   [done = std::move(done)](QKeychain::Job* finished) {
                     const TVaultResult result = ResultOf(*finished);
                     done(result == TVaultResult::kNotFound ? TVaultResult::kOk : result);
                   });
  job->start();
}

} // namespace tessra
