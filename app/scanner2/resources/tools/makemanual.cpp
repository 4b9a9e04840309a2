// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the user manual (Markdown) to an A4 PDF at build time.
// Usage: makemanual <manual.md> <output.pdf>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: makemanual <manual.md> <output.pdf>\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "makemanual: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(in.readAll());

    // Written to a temporary file first, so a failed run never leaves a
    // half-written manual in place of a good one.
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "makemanual: cannot write %s\n", argv[2]);
        return 1;
    }
    {
        QPdfWriter pdf(&out);
        pdf.setTitle("OrvoScan user manual");
        pdf.setCreator("OrvoScan");
        pdf.setResolution(150);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 18, 20, 18),
                                      QPageLayout::Millimeter));

        QTextDocument doc;
        doc.setDefaultStyleSheet("h1 { color: #1565c0; } h2 { color: #1565c0; } code { color: #37474f; }");
        QFont font("DejaVu Sans");
        font.setPointSizeF(10.5);
        doc.setDefaultFont(font);
        doc.setMarkdown(markdown);
        doc.setPageSize(QSizeF(pdf.width(), pdf.height()));
        // print() lays the document out on the writer's pages.
        doc.print(&pdf);
    }
    if (!out.commit()) {
        std::fprintf(stderr, "makemanual: cannot finish %s\n", argv[2]);
        return 1;
    }
    return 0;
}
