#pragma once
// The one error type the program throws: its text is what the user reads, kept as
// QString so Chinese names and reasons survive unchanged; what() gives the same text in
// UTF-8 for code that only knows std::exception (logs, the command line).
#include <QString>
#include <stdexcept>

class TError : public std::runtime_error {
  public:
    explicit TError(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    // The text as it was given, without a round trip through UTF-8.
    const QString& Message() const noexcept { return FMessage; }

  private:
    QString FMessage;
};
