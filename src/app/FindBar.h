#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tessra {

class TChatConsole;

// The find bar: a small panel over the top right corner of the console that searches its lines
// as the user types, shows how many matches there are and which one is current, and steps
// through them (Enter goes further back, Shift+Enter comes forward). Escape or its close button
// hides it and clears the marks.
class TFindBar : public QWidget {
  Q_OBJECT

public:
  // The bar is a child of `host`, an ancestor of the console, and follows the console's place.
  // It is not the console's own child: the window disables the console while disconnected, and
  // the lines held are still worth searching then.
  TFindBar(TChatConsole& console, QWidget& host);

  // Shows the bar, focuses the query with its text selected, and searches again (lines came
  // since it was last open).
  void Open();
  void Close();

  QLineEdit* Query() const { return Edit; }
  QCheckBox* WholeWordBox() const { return WholeWord; }
  QCheckBox* MatchCaseBox() const { return MatchCase; }
  QLabel* CountLabel() const { return Count; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void Search();
  void Step(bool back);
  void ShowCount();
  void Place();

  TChatConsole& Console;
  QLineEdit* Edit = nullptr;
  QCheckBox* WholeWord = nullptr;
  QCheckBox* MatchCase = nullptr;
  QLabel* Count = nullptr;
};

} // namespace tessra
