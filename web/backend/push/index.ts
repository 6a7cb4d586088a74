export { initPushNotifications, unregisterCurrentDeviceToken, getForegroundToastsEnabled, setForegroundToastsEnabled, pushAuthListener } from './pushNotifications';
export { SharedAppGroup, widgetGroupAuthListener, type SharedAppGroupApi } from './sharedAppGroup';
export { sendTestPushToSelf, type PushInvoker } from './testPush';
export { pushTapAddress, type PushData } from './pushRouting';
