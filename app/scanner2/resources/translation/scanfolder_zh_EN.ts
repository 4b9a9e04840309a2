<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Dialog_AquireInto</name>
    <message>
        <source>Batch scanning</source>
        <translation>Batch scanning</translation>
    </message>
    <message>
        <source>configuration scheme management</source>
        <translation>configuration scheme management</translation>
    </message>
    <message>
        <source>existing configuration scheme</source>
        <translation>existing configuration scheme</translation>
    </message>
    <message>
        <source>found scheme</source>
        <translation>found scheme</translation>
    </message>
    <message>
        <source>change name</source>
        <translation>change name</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>delete</translation>
    </message>
    <message>
        <source>delete all configurations</source>
        <translation>delete all configurations</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>Restore Defaults</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Directory</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Use subfolder based on current date</source>
        <translation>Use subfolder based on current date</translation>
    </message>
    <message>
        <source>Use subfolder based on blank pages</source>
        <translation>Use subfolder based on blank pages</translation>
    </message>
    <message>
        <source>Use subfolder based on image color type</source>
        <translation>Use subfolder based on image color type</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>File name index</source>
        <translation>File name index</translation>
    </message>
    <message>
        <source>Start index</source>
        <translation>Start index</translation>
    </message>
    <message>
        <source>Digit(s)</source>
        <translation>Digit(s)</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>2</source>
        <translation>2</translation>
    </message>
    <message>
        <source>3</source>
        <translation>3</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>5</source>
        <translation>5</translation>
    </message>
    <message>
        <source>e.g. &apos;VaVeva001&apos;</source>
        <translation>e.g. &apos;VaVeva001&apos;</translation>
    </message>
    <message>
        <source>Even and odd pages</source>
        <translation>Even and odd pages</translation>
    </message>
    <message>
        <source>Odd pages</source>
        <translation>Odd pages</translation>
    </message>
    <message>
        <source>Even pages</source>
        <translation>Even pages</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>JPG - JPG / JFIF(*.jpg)</source>
        <translation>JPG - JPG / JFIF(*.jpg)</translation>
    </message>
    <message>
        <source>BMP - Windows Bitmap(*.bmp)</source>
        <translation>BMP - Windows Bitmap(*.bmp)</translation>
    </message>
    <message>
        <source>PNG - Portable Network Graphics(*.png)</source>
        <translation>PNG - Portable Network Graphics(*.png)</translation>
    </message>
    <message>
        <source>PPM - Portable Pixmap(*.ppm)</source>
        <translation>PPM - Portable Pixmap(*.ppm)</translation>
    </message>
    <message>
        <source>PGM - Portable Greymap(*.pgm)</source>
        <translation>PGM - Portable Greymap(*.pgm)</translation>
    </message>
    <message>
        <source>PBM - Portable Bitmap(*.pbm)</source>
        <translation>PBM - Portable Bitmap(*.pbm)</translation>
    </message>
    <message>
        <source>TIF - TIFF Revision 6(*.tif)</source>
        <translation>TIF - TIFF Revision 6(*.tif)</translation>
    </message>
    <message>
        <source>PDF - Portable Document Format(*.pdf)</source>
        <translation>PDF - Portable Document Format(*.pdf)</translation>
    </message>
    <message>
        <source>OFD - Open Fixed-layout Document(*.ofd)</source>
        <translation>OFD - Open Fixed-layout Document(*.ofd)</translation>
    </message>
    <message>
        <source>GIF - Graphics Interchange Format(*.gif)</source>
        <translation>GIF - Graphics Interchange Format(*.gif)</translation>
    </message>
    <message>
        <source>Compression option</source>
        <translation>Compression option</translation>
    </message>
    <message>
        <source>Save as multipages (TIFF/PDF/OFD/GIF)</source>
        <translation>Save as multipages (TIFF/PDF/OFD/GIF)</translation>
    </message>
    <message>
        <source>所有页</source>
        <translation>All pages</translation>
    </message>
    <message>
        <source>用户自定义页数</source>
        <translation>Custom page count</translation>
    </message>
    <message>
        <source>Ok and Scan</source>
        <translation>Ok and Scan</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>default scheme</source>
        <translation>default scheme</translation>
    </message>
    <message>
        <source>e.g. &apos;%1%2&apos;</source>
        <translation>e.g. &apos;%1%2&apos;</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>tips</translation>
    </message>
    <message>
        <source>The configuration scheme already exists</source>
        <translation>The configuration scheme already exists</translation>
    </message>
    <message>
        <source>Browse directory</source>
        <translation>Browse directory</translation>
    </message>
</context>
<context>
    <name>Dialog_Input</name>
    <message>
        <source>configuration scheme name change</source>
        <translation>configuration scheme name change</translation>
    </message>
    <message>
        <source>输入：</source>
        <translation>Input:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>tips</translation>
    </message>
    <message>
        <source>The content can not be empty</source>
        <translation>The content can not be empty</translation>
    </message>
</context>
<context>
    <name>ScanSession</name>
    <message>
        <source>binary</source>
        <translation>binary</translation>
    </message>
    <message>
        <source>gray</source>
        <translation>gray</translation>
    </message>
    <message>
        <source>rgb</source>
        <translation>rgb</translation>
    </message>
</context>
</TS>
