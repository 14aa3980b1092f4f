/*
 * Shows the program's messages and questions through the current host's boxes, after turning pipes
 * into line breaks.
 */
#include "fiscal/app/message_functions.h"

#include "fiscal/app/common.h"
#include "platform/host.h"

namespace kv {

void ShowErrorMessage(const std::string& text)
{
    qv::CurrentHost().ShowBox(PipesToLines(text), "", qv::BoxKind::Error);
}

void ShowInfoMessage(const std::string& text)
{
    qv::CurrentHost().ShowBox(PipesToLines(text), "", qv::BoxKind::Information);
}

void ShowErrorBox(const std::string& text, const std::string& caption)
{
    qv::CurrentHost().ShowBox(PipesToLines(text), caption.empty() ? "Hata" : caption, qv::BoxKind::Caution);
}

// An answer other than Yes counts as a refusal, so a caller goes ahead only on an explicit Yes.
bool AskConfirm(const std::string& text, const std::string& caption)
{
    return qv::CurrentHost().ShowBox(PipesToLines(text), caption.empty() ? "Onaylayın..." : caption,
                                     qv::BoxKind::Question)
        == qv::BoxAnswer::Yes;
}

} // namespace kv
