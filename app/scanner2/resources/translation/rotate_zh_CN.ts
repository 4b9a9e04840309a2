<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Dialog_MultiRotate</name>
    <message>
        <location filename="../../dialogs/dialog_multirotate.ui" line="+9"/>
        <source>Multiple rotation</source>
        <translation>多页旋转</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Rotation</source>
        <translation>旋转</translation>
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
        <translation>页面</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Current page</source>
        <translation>当前页</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Selected pages</source>
        <translation>选中页面</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>All odd pages</source>
        <translation>所有奇数页</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>All even pages</source>
        <translation>所有偶数页</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>All pages</source>
        <translation>所有页面</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Attentions:
This operation will NOT rotate the files that may contain multiple pages, such as .pdf, .tif, etc.</source>
        <translation>注意：
此操作不会旋转可能包含多页的文件，例如 .pdf、.tif 等。</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_multirotate.cpp" line="+14"/>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>Dialog_MultiRotateImageFile</name>
    <message>
        <location filename="../../dialogs/dialog_multirotateimagefile.ui" line="+9"/>
        <source>Dialog</source>
        <translation>多页旋转</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_multirotateimagefile.cpp" line="+56"/>
        <source>operation success</source>
        <translation>操作成功</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>multirotate operation failed: </source>
        <translation>多页旋转失败：</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>tip</source>
        <translation>提示</translation>
    </message>
</context>
</TS>
