#pragma once
// Qt's own texts (the buttons of its message boxes, its file choosers) in the
// program's language, from the translations installed with Qt. Where those
// are not installed, Qt's texts stay English and nothing else changes.
#include <QString>
#include <memory>

class QTranslator;

namespace qv {

class QtTranslations {
public:
    // `folder`: where Qt's translation files lie; empty for the one Qt names.
    explicit QtTranslations(QString folder = {});
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // A language code ("ja", "tr"), or empty for English. Answers whether
    // Qt's texts are in that language now.
    bool Use(const QString& language);

private:
    QString folder_;
    QString language_;
    std::unique_ptr<QTranslator> translator_; // installed while it exists
};

} // namespace qv
