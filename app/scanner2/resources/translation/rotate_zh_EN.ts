<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Dialog_MultiRotate</name>
    <message>
        <location filename="../../dialogs/dialog_multirotate.ui" line="+9"/>
        <source>Multiple rotation</source>
        <translation>Multiple rotation</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Rotation</source>
        <translation>Rotation</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>90°</source>
        <translation>90°</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>-90°</source>
        <translation>-90°</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Current page</source>
        <translation>Current page</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Selected pages</source>
        <translation>Selected pages</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>All odd pages</source>
        <translation>All odd pages</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>All even pages</source>
        <translation>All even pages</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>All pages</source>
        <translation>All pages</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Attentions:
This operation will NOT rotate the files that may contain multiple pages, such as .pdf, .tif, etc.</source>
        <translation>Attentions:
This operation will NOT rotate the files that may contain multiple pages, such as .pdf, .tif, etc.</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_multirotate.cpp" line="+14"/>
        <source>ok</source>
        <translation>ok</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>cancel</source>
        <translation>cancel</translation>
    </message>
</context>
<context>
    <name>Dialog_MultiRotateImageFile</name>
    <message>
        <location filename="../../dialogs/dialog_multirotateimagefile.ui" line="+9"/>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>stop</source>
        <translation>stop</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_multirotateimagefile.cpp" line="+56"/>
        <source>operation success</source>
        <translation>operation success</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>multirotate operation failed: </source>
        <translation>multirotate operation failed: </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>tip</source>
        <translation>tip</translation>
    </message>
</context>
</TS>
