#pragma once
// Controls sized from their texts in the font they are drawn with, so that a
// window laid out in pixels shows every caption whole in both languages.
#include <QObject>
#include <vector>

class QTreeWidget;
class QWidget;

namespace qv {

// A window whose size is fixed in pixels gets its font in pixels too: the
// application's face no larger than the size the layout was drawn for,
// whatever the desktop's font size. Before the window's controls are made.
void UseFixedWindowFont(QWidget* window);

// The push buttons of `window` (not those of the dialogs it owns) no narrower
// than their captions need, instead of the style's wider minimum, and its tab
// bars showing every tab instead of scrolling some out of sight. Again after
// captions change.
void FitControlsToTexts(QWidget* window);

// Keeps a list's columns within its width: the `fitted` columns as wide as
// their titles and cells need, the `stretch` column the rest (at least its
// title); other columns keep their width. Refits after the rows, the titles
// or the list's width change; a column the user drags keeps its width until then.
class ColumnFit : public QObject {
public:
    ColumnFit(QTreeWidget* list, int stretch, std::vector<int> fitted);

    // Refits now (a change of rows or titles refits once control returns to the event loop).
    void Fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitLater();

    QTreeWidget* list_;
    QWidget* viewport_; // the list's, kept so that no event of it needs the list
    int stretch_;
    std::vector<int> fitted_;
    int fittedWidth_ = -1; // the list's width at the last fit
    bool pending_ = false;
    bool fitting_ = false;
};

} // namespace qv
