<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="152"/>
        <source>Not enough disk space</source>
        <translation>磁盘空间不足</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="154"/>
        <source>Image too large</source>
        <translation>图像太大</translation>
    </message>
</context>
</TS>
