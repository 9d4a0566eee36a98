#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tessra::test {

// A helper program that stands in for one running window: started, it does its first part and
// prints "loaded", then waits for a line on its standard input, does its last part, prints
// "saved" and ends. The tests run two at once to see what one leaves for the other.
class TStandInProcess {
public:
  TStandInProcess() = default;
  TStandInProcess(const TStandInProcess&) = delete;
  TStandInProcess& operator=(const TStandInProcess&) = delete;
  ~TStandInProcess() {
    if (Process.state() != QProcess::NotRunning) {
      Process.kill();
      Process.waitForFinished(5000);
    }
  }

  // True once the program has done its first part.
  bool Start(const QString& program, const QStringList& arguments) {
    Process.start(program, arguments);
    return Process.waitForStarted(10000) && WaitFor("loaded");
  }
  // True once the program has done its last part and ended well.
  bool Finish() {
    Process.write("\n");
    return WaitFor("saved") && Process.waitForFinished(20000) &&
           Process.exitStatus() == QProcess::NormalExit && Process.exitCode() == 0;
  }
  // Finishes both, the first one first or the second one first; true when both ended well.
  static ::testing::AssertionResult FinishInOrder(TStandInProcess& first, TStandInProcess& second,
                                                  bool firstFirst) {
    TStandInProcess& earlier = firstFirst ? first : second;
    TStandInProcess& later = firstFirst ? second : first;
    if (!earlier.Finish()) {
      return ::testing::AssertionFailure() << earlier.Errors();
    }
    if (!later.Finish()) {
      return ::testing::AssertionFailure() << later.Errors();
    }
    return ::testing::AssertionSuccess();
  }
  std::string Errors() {
    return QString::fromLocal8Bit(Process.readAllStandardError()).toStdString();
  }

private:
  bool WaitFor(const QByteArray& word) {
    const QByteArray line = word + '\n';
    QElapsedTimer timer;
    timer.start();
    while (!Output.contains(line) && timer.elapsed() < 30000 &&
           Process.state() == QProcess::Running) {
      Process.waitForReadyRead(100);
      Output += Process.readAllStandardOutput();
    }
    Output += Process.readAllStandardOutput();
    return Output.contains(line);
  }

  QProcess Process;
  QByteArray Output;
};

} // namespace tessra::test
