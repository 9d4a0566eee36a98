/*
 * Keeps at most one reference as RTF bytes: Assign turns the editor's document into RTF through
 * the writer, LoadInto and ColorCodes read those bytes back through the reader, and Release
 * empties them. Assign always fires OnChange, even when the content is the same; Release fires it
 * only when something was attached.
 */
#include "references/Attachment.h"

#include <QTextDocument>

#include "references/RtfReader.h"
#include "references/RtfWriter.h"
#include "text/RichTextTransforms.h"

namespace tessra {

void TAttachment::Assign(const QTextDocument& document) {
  RichText = TRtfWriter::Write(document);
  Attached = true;
  Changed();
}

bool TAttachment::LoadInto(QTextDocument& document) const {
  if (!Attached) {
    return false;
  }
  // Our own writer's output; the reader's two errors (not RTF, nested too deeply) cannot occur.
  TRtfReader::Read(RichText, document);
  return true;
}

QString TAttachment::ColorCodes(const QColor& defaultColor) const {
  if (!Attached) {
    return QString();
  }
  return ReferenceToColorCodes(
      RichText,
      [](const QByteArray& stored, QTextDocument& document) {
        // Parses the stored bytes for ReferenceToColorCodes and reports success without checking,
        // on the same ground as LoadInto.
        TRtfReader::Read(stored, document);
        return true;
      },
      defaultColor);
}

void TAttachment::Release() {
  if (!Attached) {
    return;
  }
  Attached = false;
  RichText.clear();
  Changed();
}

void TAttachment::Changed() {
  if (OnChange) {
    OnChange(*this);
  }
}

} // namespace tessra
