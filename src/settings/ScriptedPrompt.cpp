/*
 * Test double for the prompt: it records each message, answers questions from a queue, and runs
 * each dialog through a queued script instead of showing it.
 */
#include "settings/ScriptedPrompt.h"

namespace tessra {

bool TScriptedPrompt::Question(QWidget*, const QString& text) {
  Messages.append(QStringLiteral("Question: ") + text);
  if (Answers.empty()) {
    // With no answers left, every question is answered No.
    return false;
  }
  const bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

void TScriptedPrompt::Error(QWidget*, const QString& text) {
  Messages.append(QStringLiteral("Error: ") + text);
}

void TScriptedPrompt::Warning(QWidget*, const QString& text) {
  Messages.append(QStringLiteral("Warning: ") + text);
}

void TScriptedPrompt::Information(QWidget*, const QString& text) {
  Messages.append(QStringLiteral("Information: ") + text);
}

int TScriptedPrompt::ExecDialog(QDialog& dialog) {
  ++DialogsRun;
  // Preset to Rejected, so a dialog whose script never closes it counts as cancelled.
  dialog.setResult(QDialog::Rejected);
  if (Dialogs.empty()) {
    return QDialog::Rejected;
  }
  // Taken off the queue first: the script may open dialogs of its own.
  const TDialogScript script = std::move(Dialogs.front());
  Dialogs.pop_front();
  script(dialog);
  // The result is whatever the script left on the dialog, e.g. Accepted after it calls accept().
  return dialog.result();
}

} // namespace tessra
