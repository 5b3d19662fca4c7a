/*
 * Replaces the real UI services in tests. Each Message and OpenUrl call is recorded, and dialog
 * answers are taken from queues that the test fills beforehand. An empty queue gives a default
 * answer, so a test need only queue the answers it cares about.
 */
#pragma once
// Stands in for the user: records every message and link, answers from a queue.
#include "support/ui/UiServices.h"

#include <QStringList>
#include <QUrl>
#include <deque>
#include <vector>

struct TShownMessage {
    QString title, text;
    TMsgIcon icon;
    TMsgButtons buttons;
};

class TFakeUiServices : public TUiServices {
  public:
    std::vector<TShownMessage> Messages;
    std::vector<QUrl> OpenedUrls;
    std::deque<TMsgResult> Answers; // for Yes/No and OK/Cancel boxes; default: Yes / Ok
    std::deque<QString> Directories;
    std::deque<QStringList> FileLists;
    std::deque<QString> Files;
    std::deque<std::optional<QColor>> Colors;

    TMsgResult Message(QWidget*, const QString& title, const QString& text, TMsgIcon icon,
                       TMsgButtons buttons = TMsgButtons::Ok) override {
        Messages.push_back({title, text, icon, buttons});
        // An Ok-only box takes no answer from the queue, so queued answers stay matched to the
        // question boxes in the order asked.
        if (buttons == TMsgButtons::Ok) return TMsgResult::Ok;
        if (!Answers.empty()) {
            const TMsgResult r = Answers.front();
            Answers.pop_front();
            return r;
        }
        // With the queue empty, a YesNo box answers Yes and any other box answers Ok.
        return buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::Ok;
    }
    bool OpenUrlWorks = true; // false: the desktop has no program for the link
    bool OpenUrl(const QUrl& url) override {
        OpenedUrls.push_back(url);
        return OpenUrlWorks;
    }
    QString GetExistingDirectory(QWidget*, const QString&, const QString&) override {
        return Pop(Directories);
    }
    QStringList GetOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override {
        return Pop(FileLists);
    }
    QString GetOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return Pop(Files);
    }
    // An empty Colors queue gives std::nullopt, the same answer as a queued nullopt.
    std::optional<QColor> GetColor(QWidget*, const QColor&) override { return Pop(Colors); }

    QString LastText() const { return Messages.empty() ? QString() : Messages.back().text; }

  private:
    // An empty queue yields T{}: an empty string, an empty list or nullopt.
    template <class T> static T Pop(std::deque<T>& q) {
        if (q.empty()) return T{};
        T v = q.front();
        q.pop_front();
        return v;
    }
};
