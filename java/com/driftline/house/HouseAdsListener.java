package com.driftline.house;

/** What the house ad library reports to the game. Products are plain ints. */
public interface HouseAdsListener {
    void onInit(boolean isInit, String message);

    void onSuccess(int product, String message, String detail);

    void onError(int product, String message, String detail);

    void onReady(int product, boolean success, String message);

    void onCreate(int product, boolean success, String message);

    void onReward(int product, String reward, int count);

    void onClose(int product, String medID);
}
