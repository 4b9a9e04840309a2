<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Widget_Imgproc_Base</name>
    <message>
        <source>Brightness</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Gamma correction</source>
        <translation>Gamma correction</translation>
    </message>
</context>
<context>
    <name>Widget_Imgproc_SideBar</name>
    <message>
        <source>Enhance Text</source>
        <translation>Enhance Text</translation>
    </message>
    <message>
        <source>Restore defaults</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Dialog_ImgProc_Adjust</name>
    <message>
        <source>Adjust</source>
        <translation>Adjust</translation>
    </message>
    <message>
        <source>Show preview</source>
        <translation>Show preview</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>After</source>
        <translation>After</translation>
    </message>
    <message>
        <source>Apply to image</source>
        <translation>Apply to image</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>cancel</translation>
    </message>
    <message>
        <source>restore default</source>
        <translation>restore default</translation>
    </message>
</context>
<context>
    <name>Dialog_ImgProc_AutoCrop</name>
    <message>
        <source>Image crop</source>
        <translation>Image crop</translation>
    </message>
    <message>
        <source>Auto crop</source>
        <translation>Auto crop</translation>
    </message>
    <message>
        <source>Auto correct skew</source>
        <translation>Auto correct skew</translation>
    </message>
    <message>
        <source>Fill black frame type</source>
        <translation>Fill black frame type</translation>
    </message>
    <message>
        <source>Convex polygon</source>
        <translation>Convex polygon</translation>
    </message>
    <message>
        <source>Concave polygon</source>
        <translation>Concave polygon</translation>
    </message>
    <message>
        <source>Auto Color</source>
        <translation>Auto Color</translation>
    </message>
    <message>
        <source>Default Color</source>
        <translation>Default Color</translation>
    </message>
    <message>
        <source>Advanced parameters</source>
        <translation>Advanced parameters</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source>Anti background noise</source>
        <translation>Anti background noise</translation>
    </message>
    <message>
        <source>Edge indent</source>
        <translation>Edge indent</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>ok</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>cancel</translation>
    </message>
    <message>
        <source>restore default</source>
        <translation>restore default</translation>
    </message>
</context>
</TS>
