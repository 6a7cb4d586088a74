export { initPushNotifications, unregisterCurrentDeviceToken, getForegroundToastsEnabled, setForegroundToastsEnabled, pushAuthListener, configurePush } from './pushNotifications';
export { pushBackendOver, type PushBackend } from './pushBackend';
export { SharedAppGroup, widgetGroupAuthListener, WIDGET_KEYS, type SharedAppGroupApi } from './sharedAppGroup';
export { sendTestPushToSelf, type PushInvoker } from './testPush';
export { pushTapAddress, type PushData } from './pushRouting';
