#pragma once
// An engine error that reaches the caller of a store routine which does not report through
// an error text (the views, GetDefaultId). The message is the engine's own.
#include "support/Error.h"

class TStoreError : public TError {
  public:
    using TError::TError;
};
