#include "app/ReferenceViewerHost.h"

#include "app/CommandProcessor.h"
#include "app/MainForm.h"
#include "engine/VeyraChat.h"
#include "text/ChatTextCodec.h"
#include "text/TextTransforms.h"

namespace tessra {

void TReferenceViewerHost::TellCommand(const QString& line) {
  Commands.ExecuteCommand(line);
}

void TReferenceViewerHost::AddBuddy(const QString& name) {
  Chat.AddFRiend(EncodeChatBytes(name), true);
}

void TReferenceViewerHost::RemoveBuddy(const QString& name) {
  Chat.RemoveFriend(EncodeChatBytes(name));
}

void TReferenceViewerHost::AddSystemLine(const QString& markup) {
  Form.AddSystemLine(markup);
}

void TReferenceViewerHost::AddErrorLine(const QString& message) {
  // As the application-wide handler shows a failure; the message may quote the page's text,
  // which is never read as mark-up.
  Form.ApplicationEvents1Exception(EscapeMarkup(message));
}

} // namespace tessra
