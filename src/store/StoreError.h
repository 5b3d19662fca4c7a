#pragma once
// An engine error that reaches the caller of a store routine which does not report through
// an error text (the views, GetDefaultId). The message is the engine's own.
#include <QString>
#include <stdexcept>

class TStoreError : public std::runtime_error {
  public:
    explicit TStoreError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    // The message as the engine gave it, without a round trip through UTF-8.
    const QString& Message() const noexcept { return FMessage; }

  private:
    QString FMessage;
};
