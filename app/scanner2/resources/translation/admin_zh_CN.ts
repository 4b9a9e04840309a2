<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Dialog_Admin</name>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="14"/>
        <source>Account sign in</source>
        <translation>账户登录</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="43"/>
        <source>Account:</source>
        <translation>账户：</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="50"/>
        <source>Administrator</source>
        <translation>管理员</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="57"/>
        <source>password:</source>
        <translation>密码：</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="73"/>
        <source>Type password</source>
        <translation>输入密码</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="80"/>
        <source>Show password</source>
        <translation>显示密码</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="101"/>
        <source>Sign In</source>
        <translation>登录</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.ui" line="111"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.cpp" line="66"/>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_admin.cpp" line="66"/>
        <source>Password incorrect. Please try again.</source>
        <translation>密码错误，请重试。</translation>
    </message>
</context>
<context>
    <name>Dialog_ClrCache</name>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="14"/>
        <source>Cache settings</source>
        <translation>缓存设置</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="22"/>
        <source>Cache path:</source>
        <translation>缓存路径：</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="52"/>
        <source>Cache occupied space:</source>
        <translation>缓存占用空间：</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="80"/>
        <source>Number of files:</source>
        <translation>文件数量：</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="98"/>
        <source>Clear Cache</source>
        <translation>清除缓存</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="115"/>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.ui" line="125"/>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="120"/>
        <source>Browse directory</source>
        <translation>浏览文件夹</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="134"/>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="145"/>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="134"/>
        <source>No cached file is available</source>
        <translation>没有可用的缓存文件</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="138"/>
        <source>Question</source>
        <translation>询问</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="139"/>
        <source>Main window contains temporary files, clear cache would remove all of them.
 Continue to clear?</source>
        <translation>主窗口中包含临时文件，清除缓存将删除所有这些文件。
是否继续清除？</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="145"/>
        <source>Cache clear successfully.</source>
        <translation>缓存清除成功。</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="147"/>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="147"/>
        <source>Cache clear failed or incompletely clear.</source>
        <translation>缓存清除失败或未完全清除。</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="156"/>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="165"/>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="156"/>
        <source>directory can not be empty</source>
        <translation>目录不能为空</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_clrcache.cpp" line="165"/>
        <source>create cachePath failed: </source>
        <translation>创建缓存路径失败：</translation>
    </message>
</context>
<context>
    <name>Dialog_LogManager</name>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="14"/>
        <source>Log management</source>
        <translation>日志管理</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="29"/>
        <source>Directory...</source>
        <translation>目录...</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="43"/>
        <source>File Type:</source>
        <translation>文件类型：</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="81"/>
        <source>Export...</source>
        <translation>导出...</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="91"/>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.ui" line="101"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="98"/>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="98"/>
        <source>Please select file in the list.</source>
        <translation>请在列表中选择文件。</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="101"/>
        <source>Choose saving path</source>
        <translation>选择保存路径</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="108"/>
        <source>Log files export finished.</source>
        <translation>日志文件导出完成。</translation>
    </message>
    <message numerus="yes">
        <location filename="../../dialogs/dialog_logmanager.cpp" line="110"/>
        <source>%n file(s) could not be copied: a file of the same name exists or the folder cannot be written.</source>
        <translation>
            <numerusform>%n 个文件未能复制：已存在同名文件或文件夹不可写入。</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="112"/>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="130"/>
        <source>Information</source>
        <translation>信息</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="118"/>
        <source>Question</source>
        <translation>询问</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="118"/>
        <source>All log files will be cleared.
Continue to clear?</source>
        <translation>将清除所有日志文件。
是否继续清除？</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_logmanager.cpp" line="130"/>
        <source>All log files cleared.</source>
        <translation>所有日志文件已清除。</translation>
    </message>
</context>
<context>
    <name>Dialog_PasswordChange</name>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="14"/>
        <source>Change password</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="22"/>
        <source>Old password:</source>
        <translation>旧密码：</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="38"/>
        <source>Type old password</source>
        <translation>输入旧密码</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="45"/>
        <source>New password:</source>
        <translation>新密码：</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="61"/>
        <source>Type new password</source>
        <translation>输入新密码</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="68"/>
        <source>Confirm new password:</source>
        <translation>确认新密码：</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="84"/>
        <source>Retype new password</source>
        <translation>再次输入新密码</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="91"/>
        <source>Show password</source>
        <translation>显示密码</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="100"/>
        <source>Password only allowed to use numbers, English and special characters.
Password length should between 8-20 charactors.</source>
        <translation>密码只能使用数字、英文字母和特殊字符。
密码长度应为8-20个字符。</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="123"/>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.ui" line="133"/>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.cpp" line="32"/>
        <source>Password only allowed to use numbers, English and special characters.</source>
        <translation>密码只能使用数字、英文字母和特殊字符。</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.cpp" line="63"/>
        <location filename="../../dialogs/dialog_passwordchange.cpp" line="67"/>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.cpp" line="63"/>
        <source>Old password incorrect.
Please try again.</source>
        <translation>旧密码错误。
请重试。</translation>
    </message>
    <message>
        <location filename="../../dialogs/dialog_passwordchange.cpp" line="68"/>
        <source>New password and confirm password are not matched.
Please make sure the two passwords are the same.</source>
        <translation>新密码与确认密码不一致。
请确保两次输入的密码相同。</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="35"/>
        <source>You signed in with the factory default password. Anyone who knows it can sign in.
Change the password now?</source>
        <translation>您使用出厂默认密码登录。任何知道该密码的人都可以登录。
现在修改密码吗？</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="50"/>
        <source>Sure to sign out administrator account?</source>
        <translation>确定注销管理员账户吗？</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="68"/>
        <source>The new password could not be saved. The old password is still in force.</source>
        <translation>无法保存新密码，旧密码仍然有效。</translation>
    </message>
    <message>
        <location filename="../../mainwindow/mainwindow_admin.cpp" line="88"/>
        <source>The device does not support this operation</source>
        <translation>设备不支持此操作</translation>
    </message>
</context>
</TS>
