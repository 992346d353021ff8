#pragma once
// The HTML viewer of the report pages: a text browser that loads a page file itself, resolves the
// page's relative images and links against the page's folder, reads every image afresh from disk each
// time a page is loaded (a run rewrites images under the same names), follows only links to local
// pages, and keeps no history.
#include <QString>
#include <QTextBrowser>
#include <QUrl>

#include <functional>

namespace vantrel {

class THtmlViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit THtmlViewer(QWidget *parent = nullptr);

    // Shows the page file at path; its relative names resolve in its folder. A file that cannot be read
    // shows an empty page and returns false.
    bool loadFile(const QString &path);
    // Shows a page given as 8-bit text; relative names resolve in the current folder.
    void loadText(const QByteArray &html);
    // Shows a page already read from the file at path; its relative names resolve in its folder.
    void showPage(const QByteArray &html, const QString &path);

    // Whether the page's images are shown (on by default); off, they are left out of the page.
    void setShowImages(bool show) { showImages_ = show; }
    bool showImages() const { return showImages_; }

    // The file a followed link to a page loads, given the file the link names (absolute); empty: the
    // link is not followed. By default the named file itself, when it exists.
    std::function<QString(const QString &)> pageLocator;

    // The page file shown, empty when the page came from text.
    QString currentFile() const { return currentFile_; }
    // The folder relative names resolve in (ends with "/").
    QString baseFolder() const { return baseFolder_; }

    // Page text as the viewer reads its 8-bit bytes: one character a byte (Latin-1).
    static QString decodePage(const QByteArray &bytes);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    void showHtml(const QString &html, const QString &folder);
    void followLink(const QUrl &link);
    QUrl resolved(const QUrl &name) const;

    void dropImages();

    QString currentFile_;
    QString baseFolder_;
    bool showImages_ = true;
};

} // namespace vantrel
