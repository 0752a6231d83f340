/*
 * Stands in for the user in tests. Each request is recorded in a public list for the test to
 * inspect, then answered from queued answers; an empty queue gives a default: OK for a message, no
 * file for a file dialog. Optional hooks (onMessage, onModal, onProgress, onWaiting) let a test
 * act while a call is under way, for instance by pressing a button in the window being shown.
 */
#include "platform/ScriptedInteraction.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

// Returns nullopt on an empty queue instead of touching front().
template <typename T>
std::optional<T> takeFront(std::deque<T>& queue) {
    if (queue.empty()) return std::nullopt;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

}  // namespace

Answer ScriptedInteraction::messageBox(const MessageRecord& box) {
    messages.push_back(box);
    if (onMessage) onMessage(box);
    return takeFront(answers).value_or(Answer::OK);
}

std::optional<QString> ScriptedInteraction::saveFileName(QWidget*, const QString& start) {
    saveStarts.push_back(start);
    // An empty queue gives no file name, the same as a queued nullopt, which a test uses for a
    // cancelled dialog.
    return takeFront(saveAnswers).value_or(std::nullopt);
}

std::optional<QString> ScriptedInteraction::openFileName(QWidget*, const QString& start, const QString& filter) {
    openStarts.push_back(start);
    openFilters.push_back(filter);
    return takeFront(openAnswers).value_or(std::nullopt);
}

void ScriptedInteraction::showModal(QWidget* window) {
    modalShown.push_back(window);
    // The hook or the close may delete the window; the QPointer then reads null, so it is not
    // touched again.
    QPointer<QWidget> guard(window);
    // Taken before the modal is shown, so the keyboard can be handed back to it afterwards.
    QPointer<QWidget> opener = QApplication::activeWindow();
    if (showsWindow) window->show();
    if (onModal && guard) onModal(window);
    // A window the hook left open is closed, so the modal never outlives the call.
    if (showsWindow && guard && guard->isVisible()) guard->close();
    // As the platform's own modal does: the keyboard goes back to the window
    // it came from, whether or not the modal one took it meanwhile (events
    // handled while a server is waited for may have given it).
    if (showsWindow && opener && opener != window && opener->isVisible()) opener->activateWindow();
}

bool ScriptedInteraction::progressGoesOn(const QString& what, double fraction) {
    progressSteps.emplace_back(what, fraction);
    if (onProgress) onProgress(fraction);
    // With cancelAt 0.5, a step at 0.4 goes on and one at 0.5 cancels.
    return !(cancelAt && fraction >= *cancelAt);
}

void ScriptedInteraction::showWaiting(QWidget* box) {
    waitingShown.push_back(box);
    box->show();
    if (onWaiting) onWaiting(box);
}

bool ScriptedInteraction::startProgram(const QString& program, const QStringList& args) {
    started.push_back({program, args});
    // All starts fail when startSucceeds is false; otherwise only the programs listed in
    // unavailable fail.
    return startSucceeds && !unavailable.contains(program);
}

bool ScriptedInteraction::openUrl(const QString& url) {
    urls.push_back(url);
    return openUrlSucceeds;
}

// Only counted; nothing is ended.
void ScriptedInteraction::endProgram(QWidget*) { ++programEnds; }

void ScriptedInteraction::restartProgram(QWidget*) { ++programRestarts; }

}  // namespace platform
