#pragma once

#include "app/MainFormParts.h"

namespace tessra {

// Where every event of the main window's engine goes. Each engine handler is set here once and
// calls the parts interested in it in a fixed order, so no part wraps another's handler and the
// parts may be made in any order. Attach after every part in the parts view exists; Detach
// before the engine is shut down, so that nothing it raises from then on reaches a part.
class TEngineRouter {
public:
  explicit TEngineRouter(const TMainFormParts& parts) : Parts(parts) {}

  TEngineRouter(const TEngineRouter&) = delete;
  TEngineRouter& operator=(const TEngineRouter&) = delete;

  void Attach();
  // Clears every handler of the engine.
  void Detach();

private:
  void AttachConnection();
  void AttachMessages();
  void AttachBuddies();
  void AttachGroups();

  const TMainFormParts& Parts;
};

} // namespace tessra
