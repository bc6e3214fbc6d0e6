#pragma once
// Build settings and the enumerations of the publisher SDK layer.
//
// SDK_ON is the master switch of the layer: with it false every operation of the facade answers
// locally (see QeltoSdk.h). The desktop build reads it from the settings file ("sdkMode": "off"
// switches it off) through ApplySettings(), which start-up calls once before the facade is made.
#include "engine/base/EnumNames.h"

#include <string>

namespace Qelto {

#define QELTO_APP_CHANNEL(X)                                                                          \
    X(Zuv, 1) X(Google, 2) X(IOSInland, 3) X(IOSOverseas, 4) X(ByteDanceMiniGame, 5) X(Test, 6) X(WeChat, 7) \
    X(ByteDanceMiniGameIOS, 8) X(OppoMini, 9)
ROVER_NAMED_ENUM(AppChannel, int, QELTO_APP_CHANNEL)

#define QELTO_BUILD_TYPE(X) X(Base, 0) X(Alpha, 1) X(Beta, 2) X(RC, 3) X(Release, 4)
ROVER_NAMED_ENUM(BuildType, int, QELTO_BUILD_TYPE)

// The sub-channel the back-end reports (stores, advert networks, publishing partners).
#define QELTO_CHANNEL_NAME(X)                                                                          \
    X(Unknown, -1) X(Zuvelle, 1000) X(UC, 1001) X(_360, 1003) X(Baidu, 1004) X(XiaoMi, 1005) X(_4399, 1006)   \
    X(Oppo, 1007) X(Vivo, 1008) X(Huawei, 1012) X(Meizu, 1019) X(YingYongBao, 1041) X(XiaoQi, 1055)          \
    X(Nubia, 1131) X(UCSingle, 1137) X(KuaiShou, 1158) X(HuaWei_Sea, 1182) X(YiJiaEPSDK, 1199)               \
    X(_233LeYuan, 1208) X(GuangGaoQuDao, 1238) X(TapTap, 1239) X(BanHaoZhuanYong, 2000)                      \
    X(DouYinFaXingRen_AD, 2003) X(HaoYouKuaiBao_AD, 2004) X(KuaiShou_AD, 2005) X(JvLiang_AD, 2006)           \
    X(Sigmob_AD, 2007) X(Mintegral_AD, 2008) X(MoMoYu_AD, 2009) X(KuKuPao_AD, 2010) X(_233_AD, 2011)         \
    X(KuaiShou_EPSDK, 2012) X(JinRiTouTiao_EPSDK, 2013) X(Sigmob_EPSDK, 2014) X(Mintegral_EPSDK, 2015)       \
    X(Tencent_EPSDK, 2016) X(_7723_EPSDK, 2017) X(_7723_AD, 2018) X(_4399_AD, 2019) X(TapTap_EPSDK, 2020)    \
    X(MoMoYu_EPSDK, 2021) X(HaoYouKuaiBao_EPSDK, 2022) X(YingYongHui_EPSDK, 2023) X(KuKuPao_EPSDK, 2024)     \
    X(DouYinFaXingRen_EPSDK, 2025) X(_233_EPSDK, 2026) X(HuaWeiYingYong, 2027) X(TapTap_AD, 2028)            \
    X(DouYinZhiBo_Unite, 2029) X(BaiZeHuDong, 2030) X(MiGu_EPSDK, 2034) X(Ohayoo_AD, 2035)                   \
    X(Honor_Sea, 2037) X(BiliBili, 2038) X(MoMoYu_Unite, 2038)
ROVER_NAMED_ENUM(ChannelName, int, QELTO_CHANNEL_NAME)

#define QELTO_BANNER_TYPE(X) X(Bottom, 0) X(Top, 1)
ROVER_NAMED_ENUM(BannerType, int, QELTO_BANNER_TYPE)

#define QELTO_PIVOT_TYPE(X)                                                                           \
    X(UpperLeft, 0) X(UpperCenter, 1) X(UpperRight, 2) X(MiddleLeft, 3) X(MiddleCenter, 4) X(MiddleRight, 5) \
    X(BottomLeft, 6) X(BottomCenter, 7) X(BottomRight, 8)
ROVER_NAMED_ENUM(PivotType, int, QELTO_PIVOT_TYPE)

#define QELTO_CALLBACK_CODE(X) X(IntersOnClose, 0)
ROVER_NAMED_ENUM(CallBackCode, int, QELTO_CALLBACK_CODE)

#define QELTO_DEVICE_TYPE(X) X(UnKnown, 0) X(Window, 1) X(Android, 2) X(Ios, 3) X(Mac, 4) X(Devtools, 5)
ROVER_NAMED_ENUM(DeviceType, int, QELTO_DEVICE_TYPE)

#define QELTO_NETWORK_TYPE(X) X(WIFI, 0) X(_5G, 1) X(_4G, 2) X(_3G, 3) X(_2G, 4) X(NO, 5) X(UnKnown, 6)
ROVER_NAMED_ENUM(NetworkType, int, QELTO_NETWORK_TYPE)

#define QELTO_PRODUCT_INFO_TYPE(X) X(InApp, 1) X(Subscribe, 2)
ROVER_NAMED_ENUM(ProductInfoType, int, QELTO_PRODUCT_INFO_TYPE)

struct AppConfig {
    static inline AppChannel CHANNEL = AppChannel::Zuv;
    static inline bool SDK_ON = true;
    static inline const char* VERSION = "1.0.1";
    static inline BuildType BUILD_TYPE = BuildType::Release;
    static inline const char* BUILD_DATE_TIME = "221207";
    static inline int BYTE_DANCE_ANDROID_CHANNEL_ID = 16;
    static inline std::string BYTE_DANCE_VIDEO_AD_ID;
    static inline std::string BYTE_DANCE_INTERS_AD_ID;

    // SDK_ON from the settings file: false when "sdkMode" is "off", true otherwise.
    static void ApplySettings();
    // Back to the values above (tests).
    static void Reset();
};

// The letter of a build type in the version text ("r" for Release).
char BuildTypeLetter(BuildType type);

}  // namespace Qelto
