/*
 * Default implementations of the host's pickers, built on the standard Qt colour, folder and font
 * dialogs, plus the conversion from a QFont to the stored font description. PickFont runs its
 * dialog through the virtual ExecDialog and colours it with the virtual Palette, so a subclass can
 * replace the modal run and the palette without replacing PickFont itself.
 */
#include "settings/OptionsHost.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "settings/FontPickDialog.h"

namespace tessra {

TFontSettings FontSettingsFrom(const QFont& font, const TFontSettings& base) {
  TFontSettings result = base;
  result.Name = font.family();
  // pointSize() is -1 for a font sized in pixels; in that case the size from base is kept rather
  // than storing -1.
  if (font.pointSize() > 0) {
    result.Size = font.pointSize();
  }
  result.Bold = font.bold();
  result.Underline = font.underline();
  result.Italic = font.italic();
  result.StrikeOut = font.strikeOut();
  return result;
}

int TOptionsHost::ExecDialog(QDialog& dialog) {
  return dialog.exec();
}

QPalette TOptionsHost::Palette() const {
  return QApplication::palette();
}

std::optional<QColor> TOptionsHost::PickColor(QWidget* parent, const QColor& initial) {
  const QColor color = QColorDialog::getColor(initial, parent);
  if (!color.isValid()) {
    return std::nullopt;
  }
  return color;
}

std::optional<TFontSettings> TOptionsHost::PickFont(QWidget* parent, const TFontSettings& initial) {
  TFontPickDialog dialog(parent, initial, Palette());
  // Any result other than Accepted, including Escape or the close box, counts as cancelled.
  if (ExecDialog(dialog) != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.Chosen();
}

std::optional<QString> TOptionsHost::BrowseFolder(QWidget* parent, const QString& title,
                                                  const QString& start) {
  const QString startFolder = QDir::fromNativeSeparators(start);
  // A start folder that is empty or no longer a directory is passed as an empty string, so the
  // dialog falls back to its own starting place.
  const bool exists = !startFolder.isEmpty() && QFileInfo(startFolder).isDir();
  const QString chosen = QFileDialog::getExistingDirectory(
      parent, title, exists ? startFolder : QString(), QFileDialog::ShowDirsOnly);
  // The dialog returns an empty string when cancelled.
  if (chosen.isEmpty()) {
    return std::nullopt;
  }
  QString folder = QDir::toNativeSeparators(chosen);
  // For example, a chosen "/home/u/logs" becomes "/home/u/logs/", and on Windows "C:/Logs" becomes
  // "C:\Logs\".
  if (!folder.endsWith(QDir::separator())) {
    folder += QDir::separator();
  }
  return folder;
}

} // namespace tessra
