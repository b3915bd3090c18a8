#include "test_support.h"

#include <QDir>

namespace t6test {

TempDir::TempDir() : dir_(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/t6test-XXXXXX")) {}

QString TempDir::path() const { return dir_->path(); }

QString TempDir::file(const QString& name) const { return dir_->filePath(name); }

MessageRecorder::MessageRecorder()
{
    previous_ = t6::SetMessageHandler([this](t6::MessageKind kind, const QString& text, t6::MessageButtons buttons) {
        messages.push_back({kind, text, buttons});
        if (!answers_.empty()) {
            auto a = answers_.front();
            answers_.erase(answers_.begin());
            return a;
        }
        return t6::DefaultAnswer(buttons);
    });
}

MessageRecorder::~MessageRecorder() { t6::SetMessageHandler(previous_); }

void MessageRecorder::queueAnswer(t6::MessageAnswer answer) { answers_.push_back(answer); }

}  // namespace t6test
