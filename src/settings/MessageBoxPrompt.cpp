/*
 * Implements the prompt with standard Qt message boxes and a plain modal exec. Each box carries
 * the caption window's title.
 */
#include "settings/MessageBoxPrompt.h"

#include <QMessageBox>

namespace tessra {

QString TMessageBoxPrompt::Caption() const {
  // QPointer becomes null when the caption window is destroyed, so the fallback title is used
  // then.
  return CaptionWindow != nullptr ? CaptionWindow->windowTitle() : QStringLiteral("Tessra +");
}

bool TMessageBoxPrompt::Question(QWidget* parent, const QString& text) {
  // Yes is the default button, and only Yes gives true, so closing the box counts as No.
  return QMessageBox::question(parent, Caption(), text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::Yes) == QMessageBox::Yes;
}

void TMessageBoxPrompt::Error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, Caption(), text);
}

void TMessageBoxPrompt::Warning(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, Caption(), text);
}

void TMessageBoxPrompt::Information(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, Caption(), text);
}

int TMessageBoxPrompt::ExecDialog(QDialog& dialog) {
  return dialog.exec();
}

} // namespace tessra
