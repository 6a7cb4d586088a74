// The backend's integrations: `Core` (through `appClient.integrations`), the edge-function
// invoker with its named wrappers, and the assistant's direct request for document readers.
export { Core, integrations, type InvokeLLMArgs, type UploadAnswer } from './core';
export * from '../edgeFunctionInvoker';
export * from './directAssistant';
export { FAILURE_MESSAGES, NOT_AUTHENTICATED_MESSAGE, OFFLINE_MESSAGES } from './messages';
export { configureIntegrations, resetIntegrations, type IntegrationServices, type StorageBucketApi } from './services';
