#pragma once

#include <QPointer>
#include <QWidget>

#include "settings/Prompt.h"

namespace tessra {

// The program's own prompt: message boxes captioned like the main window
// (the program's name until there is one) and dialogs run with exec().
class TMessageBoxPrompt : public TPrompt {
public:
  // The window whose caption the message boxes carry.
  void SetCaptionWindow(QWidget* window) { CaptionWindow = window; }

  bool Question(QWidget* parent, const QString& text) override;
  void Error(QWidget* parent, const QString& text) override;
  void Warning(QWidget* parent, const QString& text) override;
  void Information(QWidget* parent, const QString& text) override;
  int ExecDialog(QDialog& dialog) override;

private:
  QString Caption() const;

  QPointer<QWidget> CaptionWindow;
};

} // namespace tessra
