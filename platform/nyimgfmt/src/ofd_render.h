// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing an OFD page from its content: layers, templates, page blocks,
// composite objects, images, paths and text, with QPainter onto a white page.
#pragma once

#include "common.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QDomDocument>
#include <QDomElement>
#include <QImage>
#include <QString>

namespace kxfmt {

// Reads one part of the package (path relative to its root) with a size limit.
using OfdReadFn = std::function<KxResult(const std::string& name, uint64_t limit, std::vector<unsigned char>* out)>;

// Parses an XML part into a document with namespaces resolved. Parts with a
// document type declaration are refused: OFD has none, and entities are a
// way to make a small file expand without bound.
KxResult parseOfdXml(const std::vector<unsigned char>& bytes, const std::string& name, QDomDocument* doc);

// Package paths: "/" separated, relative to the package root, no "." or ".."
// left, never above the root. Empty on a path that leaves the package.
std::string ofdJoinPath(const std::string& baseDir, const std::string& ref);
std::string ofdDirOf(const std::string& path);

// Element name without its namespace prefix.
QString ofdName(const QDomElement& e);

// What the resource files of a document (and of a page) declare.
struct OfdResources {
    std::map<QString, std::string> media; // MultiMedia ID -> package path
    struct Font {
        QString fontName;
        QString familyName;
        std::string file; // embedded font file, package path; empty when none
        bool bold = false;
        bool italic = false;
    };
    std::map<QString, Font> fonts;
    std::map<QString, QDomElement> colorSpaces; // ColorSpace elements by ID
    std::map<QString, QDomElement> composites;  // CompositeGraphicUnit elements by ID
    std::map<QString, QDomElement> drawParams;  // DrawParam elements by ID
    std::vector<QDomDocument> owners;           // keep the elements above alive

    // Adds what one resource file declares; its relative references are
    // resolved against its folder (and its BaseLoc). FILEDATA on a reference
    // that leaves the package.
    KxResult addFile(const std::string& name, const OfdReadFn& read);
};

// Template pages of the document, by ID: content part and default order.
struct OfdTemplate {
    std::string content;
    bool foreground = false;
};

class OfdRenderer {
public:
    OfdRenderer(const OfdReadFn& read, const std::map<QString, OfdTemplate>& templates);
    ~OfdRenderer();
    OfdRenderer(const OfdRenderer&) = delete;
    OfdRenderer& operator=(const OfdRenderer&) = delete;

    // The page's size in millimetres from its content (or the default).
    static bool pageBox(const QDomElement& page, double box[4]);
    // Draws the page at dpi onto a white RGB image of the box's size.
    KxResult render(const QDomElement& page, const std::string& pageName, const OfdResources& docRes,
                    const double box[4], int dpi, QImage* out);

private:
    struct State;
    KxResult drawLayers(State& st, const QDomElement& contentParent, int depth);
    KxResult drawObjects(State& st, const QDomElement& parent, int depth);
    KxResult drawImage(State& st, const QDomElement& e);
    void drawPath(State& st, const QDomElement& e);
    void drawText(State& st, const QDomElement& e);
    KxResult drawComposite(State& st, const QDomElement& e, int depth);
    QString fontFamily(const OfdResources& res, const QString& id, bool* bold, bool* italic);

    OfdReadFn m_read;
    std::map<QString, OfdTemplate> m_templates;
    // Fonts loaded from the package, by package path: the family name the
    // font database gave (empty when it would not load), and its id there.
    std::map<std::string, std::pair<QString, int>> m_loadedFonts;
};

} // namespace kxfmt
