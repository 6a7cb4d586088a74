// The texts the integrations answer with; pages show them as they are.
import { NOT_AUTHENTICATED_MESSAGE, UPLOAD_OFFLINE_MESSAGE } from '../../store/files/storageUpload';

export { NOT_AUTHENTICATED_MESSAGE };

export const OFFLINE_MESSAGES = {
  UploadFile: UPLOAD_OFFLINE_MESSAGE,
  InvokeLLM: 'AI features require internet connection',
  SendEmail: 'Email sending requires internet connection',
  ExtractDataFromUploadedFile: 'File extraction requires internet connection',
  GenerateImage: 'Image generation requires internet connection',
  CreateFileSignedUrl: 'Signed URL creation requires internet connection',
  UploadPrivateFile: UPLOAD_OFFLINE_MESSAGE,
} as const;

export const FAILURE_MESSAGES = {
  InvokeLLM: 'AI analysis failed',
  SendEmail: 'Email sending failed',
  ExtractDataFromUploadedFile: 'File data extraction failed',
  GenerateImage: 'Image generation failed',
  CreateFileSignedUrl: 'Signed URL creation failed',
  UploadPrivateFile: 'Upload failed',
} as const;

export type CoreOperation = keyof typeof OFFLINE_MESSAGES;
