<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindow</name>
    <message>
        <source>Acce Calib</source>
        <translation>加速度校准</translation>
    </message>
    <message>
        <source>Accelerometer Calibration Failed</source>
        <translation>加速度校准失败</translation>
    </message>
    <message>
        <source>Accelerometer Calibration Successful</source>
        <translation>加速度校准成功</translation>
    </message>
    <message>
        <source>Ahrs Gzero</source>
        <translation>姿态角归零</translation>
    </message>
    <message>
        <source>Ahrs Reset To Zero ...</source>
        <translation>正在归零姿态角...</translation>
    </message>
    <message>
        <source>Ahrs Reset To Zero Failed</source>
        <translation>姿态角归零失败</translation>
    </message>
    <message>
        <source>Ahrs Reset To Zero Successful</source>
        <translation>姿态角归零成功</translation>
    </message>
    <message>
        <source>R47 Gimbal</source>
        <translation>R47云台</translation>
    </message>
    <message>
        <source>Cali Reset</source>
        <translation>校准值复位</translation>
    </message>
    <message>
        <source>Calibrating Accelerometer ...</source>
        <translation>正在校准加速度...</translation>
    </message>
    <message>
        <source>Calibrating Gyroscope ...</source>
        <translation>正在校准陀螺仪...</translation>
    </message>
    <message>
        <source>Calibrating Heading ...</source>
        <translation>正在校准指向轴...</translation>
    </message>
    <message>
        <source>Calibrating Magnetometer ...</source>
        <translation>正在校准磁罗盘...</translation>
    </message>
    <message>
        <source>Calibration Quited Failed</source>
        <translation>当前校准退出失败</translation>
    </message>
    <message>
        <source>Calibration Quited Successful</source>
        <translation>当前校准退出成功</translation>
    </message>
    <message>
        <source>Calibration Resets Failed</source>
        <translation>校准值复位失败</translation>
    </message>
    <message>
        <source>Calibration Resets Successful</source>
        <translation>校准值复位成功</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Communication Protocol Mismatch</source>
        <translation>通信协议不匹配</translation>
    </message>
    <message>
        <source>Confirm execution ?</source>
        <translation>确认执行操作？</translation>
    </message>
    <message>
        <source>Download Param</source>
        <translation>下载参数</translation>
    </message>
    <message>
        <source>Downloading Parameters ...</source>
        <translation>正在下载参数...</translation>
    </message>
    <message>
        <source>Firmware Opened Successful</source>
        <translation>固件打开成功</translation>
    </message>
    <message>
        <source>Firmware Upgrade Failed</source>
        <translation>固件升级失败</translation>
    </message>
    <message>
        <source>Firmware Upgrade Running ...</source>
        <translation>正在升级固件...</translation>
    </message>
    <message>
        <source>Firmware Upgrade Successful</source>
        <translation>固件升级成功</translation>
    </message>
    <message>
        <source>Gyro Calib</source>
        <translation>陀螺仪校准</translation>
    </message>
    <message>
        <source>Gyroscope Calibration Failed</source>
        <translation>陀螺仪校准失败</translation>
    </message>
    <message>
        <source>Gyroscope Calibration Successful</source>
        <translation>陀螺仪校准成功</translation>
    </message>
    <message>
        <source>Head Calib</source>
        <translation>指向轴校准</translation>
    </message>
    <message>
        <source>Heading Calibration Failed</source>
        <translation>指向轴校准失败</translation>
    </message>
    <message>
        <source>Heading Calibration Successful</source>
        <translation>指向轴校准成功</translation>
    </message>
    <message>
        <source>MODE</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Magn Calib</source>
        <translation>磁罗盘校准</translation>
    </message>
    <message>
        <source>Magnetometer Calibration Failed</source>
        <translation>磁罗盘校准失败</translation>
    </message>
    <message>
        <source>Magnetometer Calibration Successful</source>
        <translation>磁罗盘校准成功</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Open Param</source>
        <translation>打开参数</translation>
    </message>
    <message>
        <source>PITCH</source>
        <translation>俯仰</translation>
    </message>
    <message>
        <source>PPM Module</source>
        <translation>PPM模块</translation>
    </message>
    <message>
        <source>PWM Gimbal</source>
        <translation>PWM云台</translation>
    </message>
    <message>
        <source>Parameter Download Successful</source>
        <translation>参数下载成功</translation>
    </message>
    <message>
        <source>Parameter Open Failed</source>
        <translation>参数打开失败</translation>
    </message>
    <message>
        <source>Parameter Opened Successful</source>
        <translation>参数打开成功</translation>
    </message>
    <message>
        <source>Parameter Save Failed</source>
        <translation>参数保存失败</translation>
    </message>
    <message>
        <source>Parameter Saved Successful</source>
        <translation>参数保存成功</translation>
    </message>
    <message>
        <source>Parameter Upload Successful</source>
        <translation>参数上传成功</translation>
    </message>
    <message>
        <source>Quit Calib</source>
        <translation>退出当前校准</translation>
    </message>
    <message>
        <source>Quiting Calibration ...</source>
        <translation>正在退出当前校准...</translation>
    </message>
    <message>
        <source>ROLL</source>
        <translation>滚转</translation>
    </message>
    <message>
        <source>Resetting Calibration ...</source>
        <translation>正在复位校准值...</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>反向</translation>
    </message>
    <message>
        <source>SENS</source>
        <translation>灵敏度</translation>
    </message>
    <message>
        <source>Save Flash</source>
        <translation>烧写参数</translation>
    </message>
    <message>
        <source>Save Param</source>
        <translation>保存参数</translation>
    </message>
    <message>
        <source>Save Parameter To Flash Failed</source>
        <translation>参数烧写失败</translation>
    </message>
    <message>
        <source>Save Parameter To Flash Successful</source>
        <translation>参数烧写成功</translation>
    </message>
    <message>
        <source>Saving Parameter To Flash ...</source>
        <translation>正在烧写参数...</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>倍率</translation>
    </message>
    <message>
        <source>Serial Port Open Failed</source>
        <translation>串口打开失败</translation>
    </message>
    <message>
        <source>Serial Port Transmit Error</source>
        <translation>串口传输错误</translation>
    </message>
    <message>
        <source>Setup Device ID Failed</source>
        <translation>编号设置失败</translation>
    </message>
    <message>
        <source>Setup Device ID Running ...</source>
        <translation>正在设置编号...</translation>
    </message>
    <message>
        <source>Setup Device ID Successful</source>
        <translation>编号设置成功</translation>
    </message>
    <message>
        <source>Start Debug</source>
        <translation>开始调试</translation>
    </message>
    <message>
        <source>Stop Debug</source>
        <translation>停止调试</translation>
    </message>
    <message>
        <source>TEMP</source>
        <translation>温度</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Upload Param</source>
        <translation>上传参数</translation>
    </message>
    <message>
        <source>Uploading Parameters ...</source>
        <translation>正在上传参数...</translation>
    </message>
    <message>
        <source>VOLT</source>
        <translation>电压</translation>
    </message>
    <message>
        <source>YAW</source>
        <translation>指向</translation>
    </message>
    <message>
        <source>Zero</source>
        <translation>中立点</translation>
    </message>
</context>
</TS>
