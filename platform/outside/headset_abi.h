#pragma once
// The headset audio library's entry points, in the order a binding looks them up, and the
// records its calls pass. Shared by the stand-in that exports them and the binding that loads
// them.
#include <stdint.h>

// The library file beside the programs.
#define KAVULO_HEADSET_LIBRARY_FILE "libHSX4Q_UsbAudio16xx_x32.so"

// Every entry point, positions 1..238: C(position, name) for the ones the program calls (their
// signatures below), X(position, name) for the others, which take nothing and return an int.
#define KAVULO_HEADSET_ENTRY_POINTS(X, C)              \
  X(1, HSX4Q_GetAP_VersionW)                           \
  X(2, HSX4Q_GetDLL_VersionW)                          \
  X(3, HSX4Q_CheckDriver)                              \
  X(4, HSX4Q_CheckDriverEx)                            \
  C(5, HSX4Q_Search_Present_Device)                    \
  X(6, HSX4Q_SetActive_Device)                         \
  X(7, HSX4Q_DumpDevices_Debug)                        \
  X(8, HSX4Q_SetOnDeviceChangeCallback)                \
  X(9, HSX4Q_AudioCommand)                             \
  X(10, HSX4Q_GetEncOnOff)                             \
  C(11, HSX4Q_SetEncOnOff)                             \
  X(12, HSX4Q_IsSoundField_Enable)                     \
  C(13, HSX4Q_SetSoundField_OnOff)                     \
  C(14, HSX4Q_SetSoundField)                           \
  X(15, HSX4Q_GetSoundField)                           \
  X(16, HSX4Q_IsVirtual7ch1_Enable)                    \
  C(17, HSX4Q_SetVirtual7ch1_OnOff)                    \
  C(18, HSX4Q_SetVirtual7ch1)                          \
  X(19, HSX4Q_GetVirtual7ch1)                          \
  X(20, HSX4Q_SetVirtual7ch1_Parameters)               \
  X(21, HSX4Q_GetVirtual7ch1_Parameters)               \
  X(22, HSX4Q_IsEcho_Enable)                           \
  X(23, HSX4Q_SetEcho_OnOff)                           \
  X(24, HSX4Q_SetEcho)                                 \
  X(25, HSX4Q_GetEcho)                                 \
  X(26, HSX4Q_SetEcho_Parameters)                      \
  X(27, HSX4Q_GetEcho_Parameters)                      \
  X(28, HSX4Q_IsEnc_Enable)                            \
  X(29, HSX4Q_SetEnc_OnOff)                            \
  X(30, HSX4Q_SetEnc)                                  \
  X(31, HSX4Q_GetEnc)                                  \
  X(32, HSX4Q_SetEnc_Parameters)                       \
  X(33, HSX4Q_GetEnc_Parameters)                       \
  X(34, HSX4Q_IsDRC_Enable)                            \
  X(35, HSX4Q_SetDRC_OnOff)                            \
  X(36, HSX4Q_SetDRC)                                  \
  X(37, HSX4Q_GetDRC)                                  \
  X(38, HSX4Q_SetDRC_Parameters)                       \
  X(39, HSX4Q_GetDRC_Parameters)                       \
  X(40, HSX4Q_IsNoiseClean_Enable)                     \
  X(41, HSX4Q_SetNoiseClean_OnOff)                     \
  X(42, HSX4Q_SetNoiseClean)                           \
  X(43, HSX4Q_GetNoiseClean)                           \
  X(44, HSX4Q_SetNoiseClean_Parameters)                \
  X(45, HSX4Q_GetNoiseClean_Parameters)                \
  X(46, HSX4Q_SetEffect_Mode)                          \
  X(47, HSX4Q_GetEffect_Mode)                          \
  X(48, HSX4Q_SetEffect_Mode_Dizururu)                 \
  X(49, HSX4Q_SetMicMute)                              \
  X(50, HSX4Q_GetMicMute)                              \
  X(51, HSX4Q_SetMicBoost)                             \
  X(52, HSX4Q_GetMicBoost)                             \
  C(53, HSX4Q_SetMicVolume)                            \
  X(54, HSX4Q_GetMicVolume)                            \
  X(55, HSX4Q_SpeakerVolumeKey)                        \
  X(56, HSX4Q_GetSpeakerMasterVolume)                  \
  C(57, HSX4Q_SetSpeakerMasterVolume)                  \
  X(58, HSX4Q_GetSpeakerChannelVolume)                 \
  C(59, HSX4Q_SetSpeakerChannelVolume)                 \
  X(60, HSX4Q_GetSpeakerMasterVolumeMute)              \
  X(61, HSX4Q_SetSpeakerMasterVolumeMute)              \
  X(62, HSX4Q_UsbHidSlave_SetRegisterData_Ex)          \
  X(63, HSX4Q_UsbHidSlave_GetRegisterData_Ex)          \
  X(64, HSX4Q_UsbHidSlave_WriteI2C_Ex)                 \
  X(65, HSX4Q_UsbHidSlave_ReadI2C_Ex)                  \
  X(66, HSX4Q_UsbHidSlave_SetRGB_Color_Ex)             \
  X(67, HSX4Q_UsbHidSlave_SetRGB_Mode_Ex)              \
  X(68, HSX4Q_UsbHidSlave_SetRGB_Brightness_Ex)        \
  X(69, HSX4Q_UsbHidSlave_SetRGB_Step_Ex)              \
  X(70, HSX4Q_UsbHidSlave_SetRGB_SingleColor_Ex)       \
  X(71, HSX4Q_UsbHidSlave_StoreOrClearRGB_Color_Ex)    \
  X(72, HSX4Q_UsbHidSlave_GetDataFromMCU_Ex)           \
  X(73, HSX4Q_UsbHidSlave_SetDataToMCU_Ex)             \
  X(74, HSX4Q_UsbHidSlave_GetFanSpeed_Ex)              \
  X(75, HSX4Q_UsbHidSlave_GetFanVoltage_Ex)            \
  X(76, HSX4Q_UsbHidSlave_GetFanCurrent_Ex)            \
  X(77, HSX4Q_UsbHidSlave_SetFanOrMotor_Ex)            \
  X(78, HSX4Q_UsbHidSlave_GetManufacturerID_Ex)        \
  X(79, HSX4Q_UsbHidSlave_GetFirmwareVersion_Ex)       \
  X(80, HSX4Q_GetInputReportLength)                    \
  X(81, HSX4Q_GetOutputReportLength)                   \
  X(82, HSX4Q_GetReportType)                           \
  X(83, HSX4Q_SetOutputReport)                         \
  X(84, HSX4Q_GetInputReport)                          \
  X(85, HSX4Q_ReadChipId)                              \
  X(86, HSX4Q_ReadEfuse)                               \
  X(87, HSX4Q_SetScanTime)                             \
  X(88, HSX4Q_ScanButton)                              \
  X(89, HSX4Q_SetGpioMode)                             \
  X(90, HSX4Q_SetGpioModeEx)                           \
  X(91, HSX4Q_SetGpio)                                 \
  X(92, HSX4Q_GetGpio)                                 \
  X(93, HSX4Q_Write_Register)                          \
  X(94, HSX4Q_Read_Register)                           \
  X(95, HSX4Q_Write_I2C)                               \
  X(96, HSX4Q_Read_I2C)                                \
  X(97, HSX4Q_WriteI2C_ByMode)                         \
  X(98, HSX4Q_ReadI2C_ByMode)                          \
  X(99, HSX4Q_Write_EEPROM)                            \
  X(100, HSX4Q_Read_EEPROM)                            \
  X(101, HSX4Q_Config3D)                               \
  X(102, HSX4Q_Reset3D)                                \
  X(103, HSX4Q_Is3D_Enable)                            \
  X(104, HSX4Q_Set3D_OnOff)                            \
  X(105, HSX4Q_Set3D)                                  \
  X(106, HSX4Q_Get3D)                                  \
  X(107, HSX4Q_ConfigEQ)                               \
  X(108, HSX4Q_IsEQ_Enable)                            \
  X(109, HSX4Q_SetEQ_OnOff)                            \
  X(110, HSX4Q_SetEQ)                                  \
  X(111, HSX4Q_GetEQ)                                  \
  X(112, HSX4Q_SetEQ_DB)                               \
  X(113, HSX4Q_GetEQ_DB)                               \
  X(114, HSX4Q_GetEQ_GainValueByDB)                    \
  X(115, HSX4Q_GetEQ_GainValueByGainIndex)             \
  X(116, HSX4Q_SetRGB_Color)                           \
  X(117, HSX4Q_SetRGB_Mode)                            \
  X(118, HSX4Q_SetRGB_Brightness)                      \
  X(119, HSX4Q_SetRGB_Step)                            \
  X(120, HSX4Q_SetRGB_SingleColor)                     \
  X(121, HSX4Q_StoreOrClearRGB_Color)                  \
  X(122, HSX4Q_GetDataFromMCU)                         \
  X(123, HSX4Q_SetDataToMCU)                           \
  X(124, HSX4Q_SetFanOrMotor)                          \
  X(125, HSX4Q_GetManufacturerID)                      \
  X(126, HSX4Q_GetFirmwareVersion)                     \
  X(127, HSX4Q_GetRGB_Color)                           \
  X(128, HSX4Q_GetRGB_Mode)                            \
  X(129, HSX4Q_GetRGB_Brightness)                      \
  X(130, HSX4Q_GetRGB_Step)                            \
  X(131, HSX4Q_GetRGB_SingleColor)                     \
  X(132, HSX4Q_ReadChipId_ById)                        \
  X(133, HSX4Q_ReadEfuse_ById)                         \
  X(134, HSX4Q_ScanButton_ById)                        \
  X(135, HSX4Q_SetGpioMode_ById)                       \
  X(136, HSX4Q_SetGpioModeEx_ById)                     \
  X(137, HSX4Q_GetGpioMode_ById)                       \
  X(138, HSX4Q_GetGpioModeEx_ById)                     \
  X(139, HSX4Q_SetGpio_ById)                           \
  X(140, HSX4Q_SetGpioEx_ById)                         \
  X(141, HSX4Q_GetGpio_ById)                           \
  X(142, HSX4Q_GetGpioEx_ById)                         \
  X(143, HSX4Q_Write_Register_ById)                    \
  X(144, HSX4Q_Read_Register_ById)                     \
  X(145, HSX4Q_WaitI2CReady_ById)                      \
  X(146, HSX4Q_Write_I2C_ById)                         \
  X(147, HSX4Q_Read_I2C_ById)                          \
  X(148, HSX4Q_WriteI2C_ByMode_ById)                   \
  X(149, HSX4Q_ReadI2C_ByMode_ById)                    \
  X(150, HSX4Q_Write_EEPROM_ById)                      \
  X(151, HSX4Q_Read_EEPROM_ById)                       \
  C(152, HSX4Q_Config3D_ById)                          \
  X(153, HSX4Q_Reset3D_ById)                           \
  X(154, HSX4Q_Is3D_Enable_ById)                       \
  C(155, HSX4Q_Set3D_OnOff_ById)                       \
  X(156, HSX4Q_Set3D_ById)                             \
  X(157, HSX4Q_Get3D_ById)                             \
  X(158, HSX4Q_ConfigEQ_ById)                          \
  X(159, HSX4Q_IsEQ_Enable_ById)                       \
  X(160, HSX4Q_SetEQ_OnOff_ById)                       \
  X(161, HSX4Q_SetEQ_ById)                             \
  X(162, HSX4Q_GetEQ_ById)                             \
  X(163, HSX4Q_SetEQ_DB_ById)                          \
  X(164, HSX4Q_GetEQ_DB_ById)                          \
  X(165, HSX4Q_SetRGB_Color_ById)                      \
  X(166, HSX4Q_SetRGB_Mode_ById)                       \
  X(167, HSX4Q_SetRGB_Brightness_ById)                 \
  X(168, HSX4Q_SetRGB_Step_ById)                       \
  X(169, HSX4Q_SetRGB_SingleColor_ById)                \
  X(170, HSX4Q_StoreOrClearRGB_Color_ById)             \
  X(171, HSX4Q_GetDataFromMCU_ById)                    \
  X(172, HSX4Q_SetDataToMCU_ById)                      \
  X(173, HSX4Q_SetFanOrMotor_ById)                     \
  X(174, HSX4Q_GetManufacturerID_ById)                 \
  X(175, HSX4Q_GetFirmwareVersion_ById)                \
  X(176, HSX4Q_GetRGB_Color_ById)                      \
  X(177, HSX4Q_GetRGB_Mode_ById)                       \
  X(178, HSX4Q_GetRGB_Brightness_ById)                 \
  X(179, HSX4Q_GetRGB_Step_ById)                       \
  X(180, HSX4Q_GetRGB_SingleColor_ById)                \
  C(181, HSX4Q_PWM_SetConfig_ById)                     \
  X(182, HSX4Q_PWM_GetConfig_ById)                     \
  C(183, HSX4Q_PWM_SetSpeedUnit_ById)                  \
  X(184, HSX4Q_PWM_GetSpeedUnit_ById)                  \
  X(185, HSX4Q_PWM_SetLED_ButtonMode_ById)             \
  X(186, HSX4Q_PWM_GetLED_ButtonMode_ById)             \
  X(187, HSX4Q_PWM_SetBREATHING_ButtonMode_ById)       \
  X(188, HSX4Q_PWM_GetBREATHING_ButtonMode_ById)       \
  X(189, HSX4Q_PWM_SetBREATHING_Duty_ById)             \
  X(190, HSX4Q_PWM_GetBREATHING_Duty_ById)             \
  X(191, HSX4Q_PWM_SetBREATHING_Cycle_ById)            \
  X(192, HSX4Q_PWM_GetBREATHING_Cycle_ById)            \
  X(193, HSX4Q_PWM_SetBREATHING_Speed_ById)            \
  X(194, HSX4Q_PWM_GetBREATHING_Speed_ById)            \
  X(195, HSX4Q_PWM_SetBREATHING_PinOutActiveMode_ById) \
  X(196, HSX4Q_PWM_GetBREATHING_PinOutActiveMode_ById) \
  X(197, HSX4Q_PWM_SetBREATHING_DataMode_ById)         \
  X(198, HSX4Q_PWM_GetBREATHING_DataMode_ById)         \
  X(199, HSX4Q_PWM_SetBREATHING_OnActionMode_ById)     \
  X(200, HSX4Q_PWM_GetBREATHING_OnActionMode_ById)     \
  X(201, HSX4Q_PWM_SetBREATHING_OffActionMode_ById)    \
  X(202, HSX4Q_PWM_GetBREATHING_OffActionMode_ById)    \
  X(203, HSX4Q_PWM_SetBREATHING_ActionMode_ById)       \
  X(204, HSX4Q_PWM_GetBREATHING_ActionMode_ById)       \
  X(205, HSX4Q_PWM_SetRGB_ButtonMode_ById)             \
  X(206, HSX4Q_PWM_GetRGB_ButtonMode_ById)             \
  X(207, HSX4Q_PWM_SetRGB_Period_ById)                 \
  X(208, HSX4Q_PWM_GetRGB_Period_ById)                 \
  C(209, HSX4Q_PWM_SetRGB_Brightness_ById)             \
  X(210, HSX4Q_PWM_GetRGB_Brightness_ById)             \
  X(211, HSX4Q_PWM_SetRGB_Cycle_ById)                  \
  X(212, HSX4Q_PWM_GetRGB_Cycle_ById)                  \
  C(213, HSX4Q_PWM_SetRGB_Speed_ById)                  \
  X(214, HSX4Q_PWM_GetRGB_Speed_ById)                  \
  X(215, HSX4Q_PWM_SetRGB_PinOutActiveMode_ById)       \
  X(216, HSX4Q_PWM_GetRGB_PinOutActiveMode_ById)       \
  X(217, HSX4Q_PWM_SetRGB_DataMode_ById)               \
  X(218, HSX4Q_PWM_GetRGB_DataMode_ById)               \
  X(219, HSX4Q_PWM_SetRGB_OnActionMode_ById)           \
  X(220, HSX4Q_PWM_GetRGB_OnActionMode_ById)           \
  X(221, HSX4Q_PWM_SetRGB_OffActionMode_ById)          \
  X(222, HSX4Q_PWM_GetRGB_OffActionMode_ById)          \
  C(223, HSX4Q_PWM_SetRGB_ActionMode_ById)             \
  X(224, HSX4Q_PWM_GetRGB_ActionMode_ById)             \
  X(225, HSX4Q_PWM_SetRGB_OnColorMode_ById)            \
  X(226, HSX4Q_PWM_GetRGB_OnColorMode_ById)            \
  X(227, HSX4Q_PWM_SetRGB_OffColorMode_ById)           \
  X(228, HSX4Q_PWM_GetRGB_OffColorMode_ById)           \
  C(229, HSX4Q_PWM_SetRGB_ColorMode_ById)              \
  X(230, HSX4Q_PWM_GetRGB_ColorMode_ById)              \
  X(231, HSX4Q_PWM_SetRGB_OnColorSelect_ById)          \
  X(232, HSX4Q_PWM_GetRGB_OnColorSelect_ById)          \
  X(233, HSX4Q_PWM_SetRGB_OffColorSelect_ById)         \
  X(234, HSX4Q_PWM_GetRGB_OffColorSelect_ById)         \
  C(235, HSX4Q_PWM_SetRGB_ColorSelect_ById)            \
  X(236, HSX4Q_PWM_GetRGB_ColorSelect_ById)            \
  C(237, HSX4Q_PWM_SetRGB_Color_ById)                  \
  X(238, HSX4Q_PWM_GetRGB_Color_ById)

extern "C" {

// What the presence search fills: a count, then two arrays; an entry i below the count with
// a[i] = 0 and b[i] = 0 is the headset.
typedef struct HeadsetPresenceRecord {
  uint16_t count;
  uint16_t a[128];
  uint16_t b[128];
} HeadsetPresenceRecord;

// The entry points the program calls; every one returns an int that callers ignore.
typedef int (*HeadsetPresenceFn)(HeadsetPresenceRecord* record);
typedef int (*HeadsetIntFn)(int value);
typedef int (*HeadsetInt2Fn)(int a, int b);
typedef int (*HeadsetRecordFn)(void* record);
typedef int (*HeadsetColourFn)(int index, int red, int green, int blue, int id);
typedef int (*HeadsetVoidFn)(void);

// The stand-in's switch: whether a headset is plugged (set by the emulated headset and tests).
typedef void (*HeadsetStandInSetPresentFn)(int present);

}  // extern "C"
