"""The configuration schema: the 43 tables of allCfgDb.json, the remote-configuration
holder tessel_db and the game_cnf constants. gen.py turns it into C++.

Field types: s text, i int, f float, b bool, and s[] i[] f[] arrays of them.
Shapes: keyed (key -> row), grouped (id -> rows, picked by position), list (rows).
"""


def F(desc):
    """'id:s name:s hp:i' -> [('id','s'), ('name','s'), ('hp','i')]"""
    out = []
    for tok in desc.split():
        name, typ = tok.split(":")
        out.append((name, typ))
    return out


def seq(prefix, lo, hi, typ):
    return " ".join(f"{prefix}{k}:{typ}" for k in range(lo, hi + 1))


ADV_FIELDS_TAIL = ("advId:s advType:s defaultRate:i tesselKey:s tesselIndex:i tesselCdKey:s "
                   "tesselCdIndex:i tesselCountKey:s tesselCountIndex:i pauseSound:b tag:s desc:s")
WAVE_FIELDS = "id:s idx:i startTime:f monsterIdList:s[] count:i deltaTime:f groupIdList:s[] type:i"
LEVEL_FIELDS = "id:s idx:i finishCount:i waveId:s deltaTime:i exp:i"

# (table, shape, key field, key word of the lookup message, position word, fields)
TABLES = [
    ("adv_banner_int_db", "keyed", "advName", "advName", None,
     F("advName:s rewardItemId:i rewardAmount:i " + ADV_FIELDS_TAIL)),
    ("adv_db", "keyed", "advName", "advName", None,
     F("advName:s " + ADV_FIELDS_TAIL + " rewardItemId:i rewardAmount:i")),
    ("ad_banner_int_ui_db", "keyed", "viewName", "viewName", None,
     F("viewName:s index:i desc:s bannerEventId:s bBannerOpened:b intEventId:s bInterOpened:b")),
    ("auto_increase_db", "keyed", "itemId", "itemId", None,
     F("itemId:s maxCheckItemId:s maxAmount:i increaseCount:i increaseDelta:i dayUpdate:b")),
    ("building_up_db", "grouped", "id", "id", "idx",
     F("id:s idx:i hp:i costExp:i costItem1:s[] costItem2:s[] skillId:s radius:f param:f "
       "shopPrice:f shopSkillCount:i shopExp:f fixCost:i normalAnim:s damagedAnim:s deadAnim:s")),
    ("bullet_db", "keyed", "id", "id", None,
     F("id:s type:i classId:i speed:f startSound:s lifeTime:f lifeCount:i atk:f bTrack:b "
       "bThrough:b bStayOnRole:b bKeepDir:b repelForce:f rndBornRadius:f param1:f "
       "linkBulletId:s boomBulletId:s fenLieBulletId:s nextBulletId:s nextBulletTime:f "
       "atkDeltaTime:f bIgnoreTime:b sortingOrder:i prefab:s")),
    ("cinema_anchor_db", "keyed", "key", "key", None, F("key:s x:f y:f")),
    ("daily_quest_db", "keyed", "idx", "idx", None,
     F("idx:s order:i quest_type:i all_quest_reward1:s[] all_quest_reward2:s[] " + seq("questId", 1, 8, "s"))),
    ("day_night_db", "grouped", "id", "id", "idx",
     F("id:s idx:i waveId:s dayTime:i nightTime:i")),
    ("drop_db", "keyed", "id", "id", None, F("id:s type:i prefab:s")),
    ("exp_db", "keyed", "level", "level", None,
     F("level:s value0:f value1:f value2:f " + seq("skillList", 1, 28, "s[]"))),
    ("goal_db", "keyed", "id", "id", None,
     F("id:s name:s actionId:s targetId:s type:s value:i bReset:b")),
    ("goal_router_db", "keyed", "type", "type", None, F("type:s router:i")),
    ("guide_db", "keyed", "id", "id", None,
     F("id:s nextId:s bLastGuide:b statisPoint:i bSave:b bForceGuide:b bindNodeName:s "
       "dragNodeName:s[] preEventId:s[] finishEventId:s[] nodeExtArena:i tipContent:s tipStyle:i "
       "tipDelayTime:i tipWidgetX:f tipWidgetY:f maskType:i soundId:s startGuideEvent:s "
       "completeGuideEvent:s maskSoundId:i bScene:b")),
    ("item_add_sub_statis_db", "list", "index", "index", None,
     F("index:i desc:s bAddItem:b")),
    ("item_db", "keyed", "id", "id", None,
     F("id:s initCount:i name:s icon:s sprite:s[] type:i quality:i shopGid:i switchId:s "
       "autoSell:b sellItemId:s sellPrice:i price:i partList:s[] payId:s unlcokRoleId:s skillId:s")),
    ("jump_point_event_db", "keyed", "viewName", "viewName", None,
     F("viewName:s index:i desc:s bJumpSingle:b bJumpBanner:b bJumpLeft:b "
       "bJumpBannerOffsetY:i bJumpLeftOffsetY:i")),
    ("language_db", "keyed", "id", "id", None, F("id:s chinese:s english:s")),
    ("level_db", "grouped", "id", "id", "idx", F(LEVEL_FIELDS)),
    ("level_tower_db", "grouped", "id", "id", "idx",
     F(LEVEL_FIELDS + " bgRes:s mapRes:s cameraSize:f")),
    ("map_db", "keyed", "id", "id", None,
     F("id:s icon:s name:s desc:s order:i music:s mode:i wallId:s bgName:s mapRes:s fireId:s "
       "statistics:i[] gameStatis:i unlockQuestId:s coinAdd:f[] moveSpeedAdd:f[] monHpAdd:f[] "
       "fireRate:f initExp:i expKey:s priceKey:s supMin:i clearMonMin:i buildRes:f "
       "initBuildRes:i maxMonsCount:i finishAnim:s showItems:s[] " + seq("mapObj", 1, 7, "s[]"))),
    ("map_drop_item_db", "grouped", "id", "id", "idx",
     F("id:s idx:i itemId:s eachCount:i range1:f[] range2:f[] range3:f[] count1:i count2:i count3:i")),
    ("monster_group_db", "grouped", "id", "id", "idx",
     F("id:s idx:i monsterId:s monsterType:i startPos:f[] destPos:f[] bArrow:b")),
    ("monster_wave2_db", "grouped", "id", "id", "idx", F(WAVE_FIELDS)),
    ("monster_wave_db", "grouped", "id", "id", "idx", F(WAVE_FIELDS)),
    ("online_rewards_db", "keyed", "id", "id", None,
     F("id:s reward_id:s max:i once_increment:i")),
    ("pay_db", "keyed", "id", "id", None,
     F("id:s icon:s view:s prefab:s name:s title:s payCode:s order:i gid:i dialogStyle:i "
       "desc1:s desc2:s firstCostItemId:s firstCostCount:i costItemId:s costCount:i switchId:s "
       "getItemId:s getCount:i dropId:s statistics:i price:s maxBuyCount:i")),
    ("quest_db", "keyed", "id", "id", None,
     F("id:s type:i gid:i order:i switchId:s icon:s name:s desc:s goals:s[] statistics:i "
       "roleId:s skillId:s mapId:s coinCount:i quest_reward:s[] boss_info:s[]")),
    ("role_db", "keyed", "id", "id", None,
     F("id:s listId:s order:i type:i gid:i classId:i name:s desc:s icon:s price:i bAdvTry:b "
       "costExp:i hide:b bSuper:b locked:b skillId:s hp:i hpRateWithHero:f speed:f prefab:s "
       "atk:f atkDelta:f pickRange:f deadTime:f deadEffect:s lifeTime:i exp:f expRate:f anti:f "
       "coin:i coinWeight:i hpWeight:i pickupWeight:i fireWeaponWeight:i dropSkillRate:i "
       "dropSkillId:s bDropBox:b bKill:b bInvisible:b bImmunity:b bChuanCiShield:b bGameOver:b "
       "hpList:i[] atkList:f[] preSkillId:s includeMap:s[] monsterWave:s[]")),
    ("signin_db", "keyed", "id", "id", None, F("id:s item_id:s count:i")),
    ("skill_db", "keyed", "id", "id", None, F("id:s price0:i price1:i price2:i")),
    ("sound_db", "keyed", "id", "id", None,
     F("id:s name:s type:i fileName:s bStopAllEffect:b length:i")),
    ("story3_db", "keyed", "id", "id", None,
     F("id:s step:i time:s cmd:s " + seq("arg", 1, 8, "s"))),
    ("sub_tessel", "keyed", "subTesselKey", "subTesselKey", None,
     F("subTesselKey:s tesselKey:s idx:i")),
    ("super_group_db", "keyed", "id", "id", None,
     F("id:s group1:i group2:i finalGroup:i includeMap:s[]")),
    ("switch_db", "keyed", "id", "id", None,
     F("id:s type:i configs:s delta:i duration:i count:i")),
    ("ui_statis_button_db", "keyed", "viewName", "viewName", None, F("viewName:s index:i desc:s")),
    ("ui_statis_duration_db", "keyed", "viewName", "viewName", None, F("viewName:s index:i desc:s")),
    ("up_db", "grouped", "id", "id", "idx",
     F("id:s idx:i type:i value:f price:i statistics:i icon:s")),
    ("view_method_call_point_event_db", "grouped", "panelName", "panelName", "index",
     F("panelName:s index:i methodName:s pointEventId:i desc:s")),
    ("water_db", "keyed", "id", "id", None,
     F("id:s name:s desc:s icon:s price:i time:i param:f")),
    ("weapon_db", "keyed", "id", "id", None,
     F("id:s name:s desc:s icon:s gid:i order:i bulletId:s damageType:i classId:i bulletCount:i "
       "bulletMaxCount:i shotDelta:f shotDir:i shotDeltaDeg:f shotDeltaTime:f skillId:s active:b "
       "bChuanCi:b prefab:s skillGroup:i shootRage:f")),
    ("weapon_up_db", "grouped", "id", "id", "cost",
     F("id:s cost:i level:i atk:f shotDelta:f size:f")),
]

# The list type of this grouped table carries its own name.
ARR_TYPE_NAME = {"view_method_call_point_event_db": "view_method_call_point_event_db_panelName_arr"}


def zeros(n):
    return [0] * n


GAME_NOTICE = ("本周更新\n    新增角色—「赛亚王子」\n    +击败黄金死神后解锁。\n    +拥有专属技能。\n\n"
               "    新增燕返超武—月牙天冲。")

CHANNEL_BOOLS = ["isThirdExit", "isAbout", "isShareEnabled", "isPayEnabled", "isKVMoreGame",
                 "isUseSdkRank", "isWebView", "isShowUrlAdIcon", "isSupportRecordShare",
                 "isSupportInstallShortcut", "isSupportFindMinigames", "isSupportRecommendationBtn",
                 "is4399Watermark", "isJumpLeisureEnabled", "isSupportFollowOfficialAccount",
                 "isSupportFavoriteGuide", "isShowAgeLevelInfo"]

# Remote configuration: (field, type, default), in declared order.
TESSEL = [
    ("ad_interstitial_switchs", "i[]", []),
    ("ad_interstitial_ratios", "i[]", zeros(82)),
    ("ad_banner_switchs", "i[]", []),
    ("ad_banner_ratios", "i[]", zeros(82)),
    ("ad_embedded_ratios", "i[]", []),
    ("ad_video_ratios", "i[]", zeros(21)),
    ("ad_video_cds", "i[]", zeros(21)),
    ("ad_video_counts", "i[]", zeros(21)),
    ("ad_inst_cd", "f", 0.5),
    ("ad_banner_refresh_cd", "i", 10),
    ("ad_btn_mode", "i", 0),
    ("b_inst_or_banner", "i", 0),
    ("native_insert_mode", "i", 1),
    ("b_banner_in_guide", "i", 0),
    ("b_inst_in_guide", "i", 0),
    ("some_function", "i[]", zeros(10)),
    ("b_open_statics_item", "i", 0),
    ("pop_review_ratio", "i", 0),
    ("url_notice", "s", ""),
    ("b_open_follow", "i", 0),
    ("gold_rain_ratios", "i[]", zeros(2)),
    ("gold_rain_count", "i", 10),
    ("gold_rain_cd", "i", 10),
    ("share_mode", "i[]", zeros(9)),
    ("share_close_delta_time", "i", 0),
    ("isItemGetShareFirst", "i", 0),
    ("game_res_version", "i[]", [0, 1]),
    ("activity_list", "i[]", [8, 7, 1, 2, 3, 4, 6]),
    ("activity_list_version2", "i[]", [8, 7, 1, 2, 3, 4, 6]),
    ("new_year", "i", 0),
    ("alert_weights_main", "i[]", [100] * 9),
    ("alert_cds_main", "i[]", [60] * 9),
    ("alert_orders_main", "i[]", list(range(1, 10))),
    ("alert_weights_item", "i[]", [0]),
    ("alert_cds_item", "i[]", [60]),
    ("alert_orders_item", "i[]", [1]),
    ("alert_weights_warp", "i[]", [100]),
    ("alert_cds_warp", "i[]", [60]),
    ("alert_orders_warp", "i[]", [1]),
    ("video_share_mode", "i", 0),
    ("video_share_delay_time", "i", 0),
    ("video_ad_close_button", "i", 0),
    ("video_ad_close_delay", "i", 0),
    ("check_mode", "i", 0),
    ("video_tag_switchs", "i[]", [100] * 9),
    ("video_touch_range_modes", "i[]", zeros(8)),
    ("video_close_alerp_switchs", "i[]", zeros(6)),
    ("video_failed_retry_mode", "i", 0),
    ("jump_single_switchs", "i[]", [0]),
    ("jump_banner_switchs", "i[]", [0]),
    ("jump_left_switchs", "i[]", [0]),
    ("douyin_follow_switch", "i", 0),
    ("ad_flag_style", "i", 0),
    ("b_defaultUnlock", "i", 0),
    ("s_kefu_text", "s", ""),
    ("ad_h5", "i", 0),
] + [(n, "b", n == "isPayEnabled") for n in CHANNEL_BOOLS] + [
    ("ageLevelInfo", "s", ""),
    ("no_grey_easy_mode", "i", 0),
    ("no_grey_easy_mode_switchs", "i[]", zeros(2)),
    ("random_style", "i", 0),
    ("random_style_cd", "i", 0),
    ("b_advanced_setting", "i", 0),
    ("b_open_add_desktop_dialog", "i", 0),
    ("free_energy_amount", "i", 5),
    ("b_confuse_click_ratio", "i", 0),
    ("b_confuse_click_cd", "i", 10),
    ("b_confuse_continue_duration", "i", 3),
    ("b_confuse_continue_count", "i", 12),
    ("b_confuse_frezen_duration", "i", 10),
    ("b_confuse_itemIds", "s[]", ["2"]),
    ("b_confuse_amounts", "i[]", [10]),
    ("game_notice", "s", GAME_NOTICE),
    ("open_cdkey", "i", 1),
    ("open_age_tip", "i", 0),
    ("only_tafang_map", "i", 0),
    ("game_box_start_time", "i", 10),
    ("game_box_delta_time", "i", 5),
    ("game_box_count", "i", 0),
    ("hide_role", "s[]", []),
    ("hide_map", "s[]", []),
    ("free_adv_count", "i", 5),
]

# Battle tuning constants: (name, type, value), in declared order.
GAME_CNF = [
    ("fire_buff_count", "i", 3), ("fire_buff_delta_time", "f", 0.5), ("fire_buff_damage_rate", "f", 0.5),
    ("ele_buff_count", "i", 5), ("ele_buff_delta_time", "f", 0.33), ("ele_buff_rate", "f", 1),
    ("cold_buff_count", "i", 4), ("cold_buff_delta_time", "f", 0.5), ("cold_buff_frozen_time", "f", 3),
    ("cold_buff_speed_rate", "f", 0.4),
    ("frozen_buff_count", "i", 6), ("frozen_buff_delta_time", "f", 0.33),
    ("hp_heal_rate", "f", 0.3), ("inv_time_from_hurt", "f", 0.1), ("fenlie_scale_rate", "f", 0.8),
    ("zi_fenlie_damage_rate", "f", 1), ("zi_fenlie_scale_rate", "f", 1), ("zi_fenlie_speed_rate", "f", 1),
    ("zi_fenlie_time_rate", "f", 0.08), ("zi_fenlie_delta_deg", "i", 30),
    ("box_3", "f", 1.02), ("box_2", "f", 1.1), ("superBoxTime", "f", 600),
    ("random_wp_rate1", "f", 1.2), ("random_wp_rate2", "f", 1.5), ("clear_all_mon_time", "f", 1800),
    ("shop_item_count", "i", 7), ("exp_yellow_view", "f", 50), ("dianju_speed_rate", "f", 0.1),
]

ADV_DB_ADVNAME = ["revieve", "get_all_skill", "free_lvup", "free_box", "try_role", "speed_x2",
                  "rnd_skill", "rnd_shop_skill", "recycle_tower", "auto_pickup", "skill_fzq",
                  "free_lvup2", "more_coin", "refresh_week",
                  "map_item", "role_item", "up_item", "box_side", "skill_item", "sign_item",
                  "award_item", "ach_item", "game_box"]
