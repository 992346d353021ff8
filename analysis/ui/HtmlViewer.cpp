#include "analysis/ui/HtmlViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "base/Guard.h"
#include "base/Text.h"

namespace vantrel {

THtmlViewer::THtmlViewer(QWidget *parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Text is selected with the mouse and links are followed; a read-only page has no text cursor to
    // move, so none blinks in it.
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    QFont normal(QStringLiteral("Times New Roman"));
    normal.setStyleHint(QFont::Serif);
    normal.setPointSize(12);
    document()->setDefaultFont(normal);
    document()->setDefaultStyleSheet(QStringLiteral("pre, tt, code, kbd, samp { font-family: 'Courier New'; }"));
    baseFolder_ = QDir::currentPath() + QLatin1Char('/');
    connect(this, &QTextBrowser::anchorClicked, this, guardedSlot([this](const QUrl &link) { followLink(link); }));
}

QString THtmlViewer::decodePage(const QByteArray &bytes)
{
    // Pages are stored 8-bit text.
    return latin1(std::string_view(bytes.constData(), size_t(bytes.size())));
}

bool THtmlViewer::loadFile(const QString &path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!file.open(QIODevice::ReadOnly)) {
        currentFile_.clear();
        showHtml(QString(), info.absolutePath() + QLatin1Char('/'));
        return false;
    }
    const QByteArray bytes = file.readAll();
    currentFile_ = info.absoluteFilePath();
    showHtml(decodePage(bytes), info.absolutePath() + QLatin1Char('/'));
    return true;
}

void THtmlViewer::loadText(const QByteArray &html)
{
    currentFile_.clear();
    showHtml(decodePage(html), QDir::currentPath() + QLatin1Char('/'));
}

void THtmlViewer::showPage(const QByteArray &html, const QString &path)
{
    const QFileInfo info(path);
    currentFile_ = info.absoluteFilePath();
    showHtml(decodePage(html), info.absolutePath() + QLatin1Char('/'));
}

void THtmlViewer::showHtml(const QString &html, const QString &folder)
{
    baseFolder_ = folder;
    // Clearing the document drops every image it has read, so that the new page reads them again.
    document()->clear();
    document()->setBaseUrl(QUrl::fromLocalFile(folder));
    // Qt's HTML reader joins what follows "</P>" to that paragraph when only white space (the page's
    // line break) stands before the next tag; a browser starts a new block there. Dropping that white
    // space, which a browser ignores, makes both show the same.
    static const QRegularExpression afterParagraph(QStringLiteral("(</p\\s*>)\\s+(?=<)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    QString text = html;
    text.replace(afterParagraph, QStringLiteral("\\1"));
    setHtml(text);
    if (!showImages_)
        dropImages();
    verticalScrollBar()->setValue(0);
}

void THtmlViewer::dropImages()
{
    // Each image is one character of the text: remove those characters, last first.
    QList<int> positions;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                for (int i = 0; i < it.fragment().length(); ++i)
                    positions.append(it.fragment().position() + i);
    QTextCursor cursor(document());
    for (auto p = positions.crbegin(); p != positions.crend(); ++p) {
        cursor.setPosition(*p);
        cursor.setPosition(*p + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    document()->clearUndoRedoStacks();
}

QUrl THtmlViewer::resolved(const QUrl &name) const
{
    if (name.isRelative())
        return QUrl::fromLocalFile(baseFolder_).resolved(name);
    return name;
}

QVariant THtmlViewer::loadResource(int type, const QUrl &name)
{
    const QUrl url = resolved(name);
    // Only files on this machine are read: a page never makes the viewer reach the network.
    if (!url.isLocalFile())
        return QVariant();
    if (type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource)
        return QVariant();
    if (type == QTextDocument::ImageResource && !showImages_)
        return QVariant();
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return QVariant();
    return file.readAll();
}

void THtmlViewer::followLink(const QUrl &link)
{
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
        scrollToAnchor(link.fragment());
        return;
    }
    // Links lead to pages beside this one (linked graphs, the way back to the report, other local
    // pages); anything else (web addresses, mail, scripts, files that are not pages) is not followed.
    const QUrl url = resolved(link);
    if (!url.isLocalFile())
        return;
    const QFileInfo target(url.toLocalFile());
    const QString suffix = target.suffix().toLower();
    if (suffix != QLatin1String("htm") && suffix != QLatin1String("html"))
        return;
    const QString file = pageLocator ? pageLocator(target.absoluteFilePath())
                                     : (target.isFile() ? target.absoluteFilePath() : QString());
    if (file.isEmpty())
        return;
    loadFile(file);
    if (url.hasFragment())
        scrollToAnchor(url.fragment());
}

} // namespace vantrel
