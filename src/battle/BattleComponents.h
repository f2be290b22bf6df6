// Registers every battle component that object templates may carry. Called at boot and by tests.
#pragma once

void registerBattleComponents();
