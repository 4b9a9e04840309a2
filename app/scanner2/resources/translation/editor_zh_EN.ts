<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Dialog_ImageEditor</name>
    <message>
        <location filename="../../dialogs/dialog_imageeditor.ui" line="+6"/>
        <location filename="../../dialogs/dialog_imageeditor.cpp" line="+35"/>
        <source>Dialog_ImageEditor</source>
        <translation>Image editor</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>rect</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Rect</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>ellipse</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ellipse</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>line</source>
        <translation>Line</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Line</source>
        <translation>Line</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>arrow</source>
        <translation>Arrow</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Arrow</source>
        <translation>Arrow</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Pen</source>
        <translation>Pen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>text</source>
        <translation>Text</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>mask</source>
        <translation>Mask (filled rectangle)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Mask</source>
        <translation>Mask</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>color</source>
        <translation>Choose the color</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>LineWidth</source>
        <translation>Line width</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>TextSize</source>
        <translation>Text size</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ctrl+Z</source>
        <translation>Ctrl+Z</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>redo</source>
        <translation>Redo</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Redo</source>
        <translation>Redo</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ctrl+Y</source>
        <translation>Ctrl+Y</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>clear</source>
        <translation>Clear the drawing</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>zoomin</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zoomin</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>fit</source>
        <translation>Fit to window</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Fit</source>
        <translation>Fit</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>100%</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>1:1</source>
        <translation>1:1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>zoomout</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Zoomout</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_imageeditor.cpp" line="+5"/>
        <source>%1 pix</source>
        <translation>%1 pix</translation>
    </message>
</context>
<context>
    <name>GraphicsScene</name>
    <message>
        <location filename="../../widgets/graphicsscene.cpp" line="+34"/>
        <source>SongTi</source>
        <translation>SongTi</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location line="+1"/>
        <source>The page changed while it was being edited; the drawing was not applied.</source>
        <translation>The page changed while it was being edited; the drawing was not applied.</translation>
    </message>
</context>
</TS>
