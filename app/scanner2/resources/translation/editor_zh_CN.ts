<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Dialog_ImageEditor</name>
    <message>
        <location filename="../../dialogs/dialog_imageeditor.ui" line="+6"/>
        <location filename="../../dialogs/dialog_imageeditor.cpp" line="+35"/>
        <source>Dialog_ImageEditor</source>
        <translation>图像编辑</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>rect</source>
        <translation>矩形</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Rect</source>
        <translation>矩形</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>ellipse</source>
        <translation>椭圆</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ellipse</source>
        <translation>椭圆</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>line</source>
        <translation>直线</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Line</source>
        <translation>直线</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>arrow</source>
        <translation>箭头</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Arrow</source>
        <translation>箭头</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Pen</source>
        <translation>画笔</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>text</source>
        <translation>文字</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Text</source>
        <translation>文字</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>mask</source>
        <translation>遮盖</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Mask</source>
        <translation>遮盖</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>color</source>
        <translation>颜色</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>LineWidth</source>
        <translation>线宽</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>TextSize</source>
        <translation>字号</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ctrl+Z</source>
        <translation>Ctrl+Z</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ctrl+Y</source>
        <translation>Ctrl+Y</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>zoomin</source>
        <translation>放大</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zoomin</source>
        <translation>放大</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>fit</source>
        <translation>适合窗口</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fit</source>
        <translation>适合窗口</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>1:1</source>
        <translation>1:1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>zoomout</source>
        <translation>缩小</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zoomout</source>
        <translation>缩小</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_imageeditor.cpp" line="+5"/>
        <source>%1 pix</source>
        <translation>%1 像素</translation>
    </message>
</context>
<context>
    <name>GraphicsScene</name>
    <message>
        <location filename="../../widgets/graphicsscene.cpp" line="+34"/>
        <source>SongTi</source>
        <translation>宋体</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location line="+1"/>
        <source>The page changed while it was being edited; the drawing was not applied.</source>
        <translation>编辑期间页面已改变，绘制内容未应用。</translation>
    </message>
</context>
</TS>
