/*
 * A stay-on-top dialog whose read-only browser shows a reference as plain text.
 */
#include "references/ReferenceTextWindow.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace tessra {

TReferenceTextWindow::TReferenceTextWindow(QWidget* parent)
    : QDialog(parent), Browser(new QTextBrowser(this)) {
  setWindowTitle(QStringLiteral("Reference Information"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // With both switches off, a click on anything that looks like a link neither navigates in the
  // browser nor opens outside.
  Browser->setOpenLinks(false);
  Browser->setOpenExternalLinks(false);
  Browser->setReadOnly(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Browser);
  resize(420, 300);
}

void TReferenceTextWindow::ShowReference(const QString& text) {
  // Plain text, so any mark-up in the reference shows literally.
  Browser->setPlainText(text);
  show();
  raise();
  activateWindow();
}

QString TReferenceTextWindow::Text() const {
  return Browser->toPlainText();
}

} // namespace tessra
