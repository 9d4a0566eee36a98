/*
 * Plays the sound file a voice emote names, fetching the on/off setting and the game folder
 * through callbacks at each call, and reports a missing file through OnErrorLine.
 */
#include "sound/VoicePlayer.h"

#include <QDir>

#include "common/Trace.h"
#include "engine/BytesText.h"
#include "engine/VeyraBlob.h"
#include "sound/SoundOutput.h"
#include "text/TextTransforms.h"

namespace tessra {

void TVoicePlayer::Play(const TVoiceBlob& blob) {
  // An unset PlaySounds callback counts as off.
  if (!PlaySounds || !PlaySounds()) {
    return;
  }
  // An unset folder callback gives an empty folder.
  const QString directory = VeyraDirectory ? VeyraDirectory() : QString();
  if (const std::optional<QString> fileName = blob.SoundFileName(directory)) {
    TraceApp(QStringLiteral("PlaySound: ") + *fileName);
    if (Output != nullptr) {
      Output->PlayFile(*fileName);
    }
    return;
  }
  if (OnErrorLine) {
    OnErrorLine(this, QStringLiteral("Sound file \"") +
                          EscapeMarkup(FallbackFileName(blob, directory)) +
                          QStringLiteral("\" not found."));
  }
}

QString TVoicePlayer::FallbackFileName(const TVoiceBlob& blob, const QString& gameDirectory) {
  // Separators are made uniform first so the trailing one is added only once. For example,
  // "C:\Game" gives "C:/Game/cd_image/sound/sfx/player/NAME_01.wav", which is then converted back
  // to native separators.
  QString folder = QDir::fromNativeSeparators(gameDirectory);
  if (!folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  return QDir::toNativeSeparators(folder + QStringLiteral("cd_image/sound/sfx/player/") +
                                  Utf8Text(blob.Sound) + QStringLiteral("_01.wav"));
}

} // namespace tessra
