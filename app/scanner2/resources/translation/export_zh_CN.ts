<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Dialog_Export</name>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="9"/>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="14"/>
        <source>Page Range</source>
        <translation>页面范围</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="20"/>
        <source>Nominate Pages(example:1,3,6 or 3-6)</source>
        <translation>指定页面(例如:1,3,6 或 3-6)</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="25"/>
        <source>Chosen Pages</source>
        <translation>选中页面</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="30"/>
        <source>All Pages</source>
        <translation>所有页面</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="45"/>
        <source>Page:</source>
        <translation>页码:</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="66"/>
        <source>Save as multipages (TIFF/PDF/OFD/GIF/RTF)</source>
        <translation>保存为多页文件 (TIFF/PDF/OFD/GIF/RTF)</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_export.ui" line="77"/>
        <source>Compression Option</source>
        <translation>压缩选项</translation>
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
        <translation>输入无效。
页面范围将为“选中页面”。</translation>
    </message>
</context>
<context>
    <name>Dialog_ExportImageFile</name>
    <message>
        <location filename="../../dialogs/dialog_exportimagefile.ui" line="9"/>
        <source>Dialog</source>
        <translation>导出</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_exportimagefile.ui" line="33"/>
        <source>stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_exportimagefile.cpp" line="71"/>
        <source>export succeed</source>
        <translation>导出成功</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_exportimagefile.cpp" line="73"/>
        <source>export failed: </source>
        <translation>导出失败：</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_exportimagefile.cpp" line="74"/>
        <source>tip</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="28"/>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="57"/>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="28"/>
        <source>Please select at least one picture before export</source>
        <translation>导出前请至少选择一张图片</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="58"/>
        <source>The file name is too long. With its page number it may have at most %1 bytes.</source>
        <translation>文件名太长。加上页码后最多只能有 %1 个字节。</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="72"/>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 已存在。
要替换它吗？</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="73"/>
        <source>%1 of the files to be written already exist, %2 among them.
Do you want to replace them?</source>
        <translation>要写入的文件中有 %1 个已存在，其中包括 %2。
要替换它们吗？</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_export.cpp" line="76"/>
        <source>Question</source>
        <translation>询问</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <location filename="../../dialogs/custom_file_dlg.h" line="83"/>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../dialogs/custom_file_dlg.h" line="82"/>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
</context>
</TS>
