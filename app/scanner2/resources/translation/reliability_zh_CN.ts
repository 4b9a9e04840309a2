<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DeviceUser</name>
    <message>
        <location filename="../../mainwindow/deviceuser.cpp" line="138"/>
        <source>The scanner stopped responding</source>
        <translation>扫描仪已停止响应</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <location filename="../../mainwindow/mainwindow_session.cpp" line="39"/>
        <source>%n scanned pages from an earlier session were not saved. Restore them?</source>
        <translation>
            <numerusform>上次运行扫描的 %n 页尚未保存。是否恢复？</numerusform>
        </translation>
    </message>
</context>
</TS>
