#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tessra::test {

// Points the temporary folder at a test's own folder while the reference viewer is made, so that
// its pages folder (removed as a whole when the viewer goes) is not the one other programs share.
class TTempFolderScope {
public:
  explicit TTempFolderScope(const QString& folder) : Saved(qgetenv("TMPDIR")) {
    qputenv("TMPDIR", folder.toLocal8Bit());
  }
  ~TTempFolderScope() {
    if (Saved.isNull()) {
      qunsetenv("TMPDIR");
    } else {
      qputenv("TMPDIR", Saved);
    }
  }
  TTempFolderScope(const TTempFolderScope&) = delete;
  TTempFolderScope& operator=(const TTempFolderScope&) = delete;

private:
  QByteArray Saved;
};

} // namespace tessra::test
