<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Dialog_Export</name>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="9"/>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="14"/>
        <source>Page Range</source>
        <translation>Pages</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="20"/>
        <source>Nominate Pages(example:1,3,6 or 3-6)</source>
        <translation>These pages (for example 1,3,6 or 3-6)</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="25"/>
        <source>Chosen Pages</source>
        <translation>Selected pages</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="30"/>
        <source>All Pages</source>
        <translation>All pages</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="45"/>
        <source>Page:</source>
        <translation>Pages:</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="66"/>
        <source>Save as multipages (TIFF/PDF/OFD/GIF/RTF)</source>
        <translation>Save as one multi-page file (TIFF/PDF/OFD/GIF)</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="77"/>
        <source>Compression Option</source>
        <translation>Compression options</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.cpp" line="33"/>
        <source>JPG - JPEG / JFIF</source>
        <translation>JPG - JPEG / JFIF</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.cpp" line="34"/>
        <source>BMP - Windows Bitmap</source>
        <translation>BMP - Windows Bitmap</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.cpp" line="35"/>
        <source>PNG - Portable Network Graphics</source>
        <translation>PNG - Portable Network Graphics</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.cpp" line="36"/>
        <source>PPM - Portable PixMap</source>
        <translation>PPM - Portable PixMap</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.cpp" line="37"/>
        <source>PGM - Portable GreyMap</source>
        <translation>PGM - Portable GreyMap</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.cpp" line="38"/>
        <source>PBM - Portable BitMap</source>
        <translation>PBM - Portable BitMap</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.cpp" line="39"/>
        <source>TIF - TIFF Revision 6</source>
        <translation>TIF - TIFF Revision 6</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.cpp" line="40"/>
        <source>PDF - Portable Document Format</source>
        <translation>PDF - Portable Document Format</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.cpp" line="41"/>
        <source>OFD - Open Fixed-layout Document</source>
        <translation>OFD - Open Fixed-layout Document</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.cpp" line="42"/>
        <source>GIF - Graphics Interchange Format</source>
        <translation>GIF - Graphics Interchange Format</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.cpp" line="145"/>
        <source>Input is not valid.
Page range will be &apos;Chosen Pages&apos;.</source>
        <translation>This is not a valid page range.
The selected pages will be exported.</translation>
    </message>
</context>
<context>
    <name>Dialog_ExportImageFile</name>
    <message>
        <location filename="../../dialogs/dialog_exportimagefile.ui" line="9"/>
        <source>Dialog</source>
        <translation>Exporting</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_exportimagefile.ui" line="33"/>
        <source>stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_exportimagefile.cpp" line="71"/>
        <source>export succeed</source>
        <translation>Exported.</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_exportimagefile.cpp" line="73"/>
        <source>export failed: </source>
        <translation>Export failed: </translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_exportimagefile.cpp" line="74"/>
        <source>tip</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="28"/>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="57"/>
        <source>tips</source>
        <translation>Note</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="28"/>
        <source>Please select at least one picture before export</source>
        <translation>Please select at least one page to export.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="58"/>
        <source>The file name is too long. With its page number it may have at most %1 bytes.</source>
        <translation>The file name is too long. With its page number it may have at most %1 bytes.</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="72"/>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 already exists.
Do you want to replace it?</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="73"/>
        <source>%1 of the files to be written already exist, %2 among them.
Do you want to replace them?</source>
        <translation>%1 of the files to be written already exist, %2 among them.
Do you want to replace them?</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="76"/>
        <source>Question</source>
        <translation>Question</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <location filename="../../dialogs/custom_file_dlg.h" line="83"/>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../dialogs/custom_file_dlg.h" line="82"/>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
</context>
</TS>
